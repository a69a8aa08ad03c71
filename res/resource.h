/* Resource identifiers, shared by querka.rc and the program's code. */
#ifndef QUERKA_RESOURCE_H
#define QUERKA_RESOURCE_H

/* Dialog templates, icon and bitmap */
#define IDD_MAIN 102
#define IDD_ABOUT 103
#define IDB_CAT 105
#define IDI_QUERKA 106

/* Main window */
#define IDC_ABOUT 1007
#define IDC_LOOKUP 1008
#define IDC_ONLINE_HELP 1009
#define IDC_STATUS 1031
#define IDC_DOMAIN 1034
#define IDC_SERVER 1035
#define IDC_MX_SERVERS 1037
#define IDC_IP_ADDRESSES 1038
#define IDC_NS_ADMIN 1039
#define IDC_ALIAS_NAMES 1040
#define IDC_NAME_SERVERS 1041
#define IDC_EXPIRES 1042
#define IDC_ADDRESSES_GROUP 1043  // the group box of IDC_IP_ADDRESSES: "IP Addresses" or "Host Names"

/* About window */
#define IDC_CONTACT 1009
#define IDC_DONATE 1010
#define IDC_CUSTOM_SOFTWARE 1011
#define IDC_PROGRAM_UPDATE 1012
#define IDC_FEATURED_CAT 1045

#endif
