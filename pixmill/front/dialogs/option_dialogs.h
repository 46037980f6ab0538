// The option dialogs of the conversion front end (Qt 6 Widgets), one per option group.
//
// Each dialog reads ConversionOptions into its controls, checks what the user typed when OK is
// pressed (reporting wrong values in message boxes captioned "ERROR") and stores straight into
// ConversionOptions, where the next conversion finds them. Controls carry their old dialog
// identifiers as object names ("24" is the CLUT size field, "7" the OK button), so programs and
// tests find them by number.
//
// Creation value 1 makes an editable dialog; 0 shows the values read-only.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace pixmill::dialogs {

enum class OptionDialogKind { Scale, Tga, R555, Dyuv, CutRgb, DyuvOverlay, FindClut, Rl7 };

struct OptionDialogInfo {
    OptionDialogKind kind;
    const char* templateName;  // "FCLUT_OPT"
    const char* caption;       // "FINDCLUT Options"
    const char* procedure;     // "CLUT_OPTS"
    int ordinal;               // of the procedure among the library's exports
};

std::span<const OptionDialogInfo> OptionDialogTable();
const OptionDialogInfo* FindOptionDialog(std::string_view templateName);
const OptionDialogInfo& OptionDialogFor(OptionDialogKind kind);

// A dialog's life: built and initialised from ConversionOptions at once; ended by OK (when its
// checks pass) or Cancel with the result EndDialog would give.
class OptionDialog : public QDialog {
public:
    using QDialog::QDialog;
    virtual OptionDialogKind kind() const = 0;
    bool ended() const { return ended_; }
    int endResult() const { return endResult_; }

protected:
    void finish(int result);

private:
    bool ended_ = false;
    int endResult_ = 0;
};

std::unique_ptr<OptionDialog> CreateOptionDialog(OptionDialogKind kind, int creationValue, QWidget* owner = nullptr);

// Runs the dialog of that template modally over the owner; its end result, or -1 for an
// unknown template name.
int DialogBoxParam(std::string_view templateName, QWidget* owner, int creationValue);

// Every message box of the dialogs goes through this: owner (the window with the focus),
// caption ("ERROR") and text. The default shows a modal box with an OK button; tests put a
// recorder in its place. An empty function restores the default.
using MessageBoxHandler = std::function<void(QWidget* owner, const QString& caption, const QString& text)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
// A message box with an OK button through that handler (the programs' own messages use it too).
void ShowMessageBox(QWidget* owner, const QString& caption, const QString& text);

}  // namespace pixmill::dialogs

// The dialog procedures as the shell calls them: owner widget (a QWidget*, may be null) and the
// creation value; the result is the dialog's end result.
extern "C" {
int16_t CLUT_OPTS(void* owner, int16_t creationValue);
int16_t RL7_OPTS(void* owner, int16_t creationValue);
int16_t TGA_OPTS(void* owner, int16_t creationValue);
int16_t DYUV_OPTS(void* owner, int16_t creationValue);
int16_t R555_OPTS(void* owner, int16_t creationValue);
int16_t CUTRGB_OPTS(void* owner, int16_t creationValue);
int16_t DYUOVL_OPTS(void* owner, int16_t creationValue);
int16_t SCALE_OPTS(void* owner, int16_t creationValue);
}
