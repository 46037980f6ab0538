// Pieces every option dialog is made of: numbered controls, the two ways numbers are read
// from edit fields, the "ERROR" message box, the scaling box and the directory list.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

#include <cstdint>
#include <functional>
#include <string>

#include "pixmill/front/dialogs/option_dialogs.h"
#include "pixmill/front/options.h"

namespace pixmill::dialogs {

// Numbers as the old edit-field helpers read them.
// Unsigned decimal (blanks around allowed); the low 16 bits land in a signed field. Anything
// else, or more than 65535, is no number: 0 and translated false.
std::int16_t ReadUnsignedField(const QLineEdit* edit, bool* translated = nullptr);
// The first 255 characters read like the C library's atol; the low 16 bits are used.
std::int16_t ReadLongField(const QLineEdit* edit);

class DialogBase : public OptionDialog {
public:
    DialogBase(OptionDialogKind kind, int creationValue, QWidget* owner);
    OptionDialogKind kind() const override { return kind_; }

    // The dialog's plan: read the options into the controls; OK's checks (true: end); the
    // result of Cancel.
    virtual void initialise() = 0;
    virtual bool store() = 0;
    virtual int cancelResult() { return 1; }

    void accept() override;
    void reject() override;

protected:
    bool editable() const { return creationValue_ != 0; }

    // Controls carry their identifier as object name.
    QLineEdit* makeEdit(int id, int widthChars = 6);
    QCheckBox* makeCheck(int id, const QString& label);
    QRadioButton* makeRadio(int id, const QString& label);
    QPushButton* makeButton(int id, const QString& label);
    static QString idName(int id) { return QString::number(id); }

    void setNumber(QLineEdit* edit, int value);
    // Shows the message in an "ERROR" box owned by the window with the focus.
    void message(const char* text);

    // Check boxes and radio buttons that ignore the user's clicks (the read-only dialog, and
    // the design-method radios while a CLUT file is used).
    void freeze(QAbstractButton* button, bool frozen);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The OK / Cancel row; the layout of the scaling box.
    QWidget* buttonRow();
    QGroupBox* scalingBox();
    void initialiseScaling();
    void refreshScaling();
    void storeScaling(bool messages);

    // Creation value 0: fields, lists and OK are disabled, boxes stop toggling.
    void applyReadOnly();

    ConversionOptions& options() { return Options(); }

    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* scaleOn_ = nullptr;
    QLineEdit* scaleWidth_ = nullptr;
    QLineEdit* scaleHeight_ = nullptr;

private:
    OptionDialogKind kind_;
    int creationValue_;
    QSet<QObject*> frozen_;
};

// The file list of a dialog: mask field 38, directory text 37, list 39. The directory it shows
// is kept across the dialogs' runs (the process's working directory is left alone).
class DirectoryList {
public:
    explicit DirectoryList(DialogBase* dialog);
    // How the "select" message is shown (the dialog's message box).
    void setMessenger(std::function<void(const char*)> messenger) { message_ = std::move(messenger); }

    QLineEdit* mask() const { return mask_; }
    QLabel* directory() const { return directory_; }
    QListWidget* list() const { return list_; }
    QWidget* widget() const { return widget_; }

    static std::string& CurrentDirectory();

    // Lists a path specification (directory part and mask); false, with nothing changed, when
    // the directory cannot be read.
    bool List(const std::string& spec);
    // Start-up from the stored name: a name with a directory becomes that directory + "*.*" and
    // its file part is selected. Returns whether an entry is selected.
    bool Initialise(OptionName& stored);
    // Selects the entry with that text (without regard to case).
    bool Select(const QString& entry);
    QString Selected() const;
    // Enters a "[dir]" entry: the current directory, the entry, and the mask of field 38.
    void Enter(const QString& entry);
    // OK: a selected file becomes the stored name (true); a selected directory is entered and
    // nothing is selected (false, no message).
    bool TakeSelection(OptionName& stored, const char* selectMessage, bool messages);

    void SetEnabled(bool listEnabled, bool maskEnabled);

private:
    QWidget* widget_;
    QLineEdit* mask_;
    QLabel* directory_;
    QListWidget* list_;
    std::function<void(const char*)> message_;
};

}  // namespace pixmill::dialogs
