// Resource IDs of trivial_dialog.
#pragma once

#define IDD_TRIVIAL 100
#define IDC_TRIVIAL_LOOKUP 1001
#define IDC_TRIVIAL_REPLIES 1002
