/*
 * Runs the update check with Windows message boxes. The entry point refreshes OsIdentifier before
 * passing it on, and its panel can live on the stack because the check returns only after its box
 * is closed.
 */
#include "about/update_check_win.h"

#include "about/about.h"
#include "about/update_check.h"
#include "about/update_text.h"

namespace querka {

namespace {

UINT BoxType(UpdateBox box) {
    switch (box) {
    case UpdateBox::Error: return MB_OK | MB_ICONERROR;
    case UpdateBox::NoUpdate: return MB_OK | MB_ICONINFORMATION;
    case UpdateBox::Offer: return MB_YESNO | MB_ICONINFORMATION;
    }
    return MB_OK;
}

// The update check's boxes as Windows message boxes.
class MessageBoxPanel final : public UpdatePanel {
public:
    explicit MessageBoxPanel(HWND owner) : Owner(owner) {}

    bool ShowBox(UpdateBox box, const char* text, const char* caption) override {
        // IDOK, and the 0 of a box that could not be shown, both count as not Yes.
        return MessageBoxA(Owner, text, caption, BoxType(box)) == IDYES;
    }

    // Without the qualifier the name would find this member, not the shell routine.
    void OpenUrl(const char* url) override { querka::OpenUrl(Owner, url); }

private:
    HWND Owner;
};

}  // namespace

void CheckForUpdate(const char* programName, const char* version, HWND ownerWindow, bool startSockets) {
    BuildOsIdentifier();
    MessageBoxPanel panel(ownerWindow);
    CheckForUpdate(programName, version, OsIdentifier.data(), startSockets, kVendorUpdateServer, panel);
}

}  // namespace querka
