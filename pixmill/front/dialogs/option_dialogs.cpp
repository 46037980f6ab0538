/*
 * Builds, runs and returns the result of the modal option dialogs, one class per kind of
 * conversion option. Each dialog creates its controls with the DialogBase helpers and stacks them
 * over the shared scaling box and the OK / Cancel row through finishLayout. It then calls
 * initialise(), which copies ConversionOptions into the controls and applies the read-only state.
 * store() reads the controls back, writes the options and, per the base class, ends the dialog
 * only on true. DialogBoxParam finds a dialog by template name in kDialogs, creates it through
 * CreateOptionDialog and runs it. The extern "C" functions reach the same path by kind.
 */
#include "pixmill/front/dialogs/option_dialogs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "pixmill/front/dialogs/dialog_parts.h"
#include "platform/dirlist.h"

namespace pixmill::dialogs {
namespace {

// One row per dialog: kind, template name, title, the C entry name and a number. FindOptionDialog
// searches by template name and OptionDialogFor by kind. The order matters for the fallback,
// because a kind without a row resolves to the first (FINDCLUT) row.
constexpr OptionDialogInfo kDialogs[] = {
    {OptionDialogKind::FindClut, "FCLUT_OPT", "FINDCLUT Options", "CLUT_OPTS", 34},
    {OptionDialogKind::Rl7, "RL7_OPT", "RL7 Options", "RL7_OPTS", 35},
    {OptionDialogKind::Tga, "TGA_OPTS", "TGA Options", "TGA_OPTS", 36},
    {OptionDialogKind::Dyuv, "DYUV_OPTS", "DYUV Options", "DYUV_OPTS", 37},
    {OptionDialogKind::R555, "R555_OPTS", "RGB555 Options", "R555_OPTS", 38},
    {OptionDialogKind::CutRgb, "CUTRGB_OPT", "CUT RGB888 Options", "CUTRGB_OPTS", 39},
    {OptionDialogKind::DyuvOverlay, "DYUOVL_OPT", "DYUV_OVL Options", "DYUOVL_OPTS", 40},
    {OptionDialogKind::Scale, "SCALE_OPT", "Scale", "SCALE_OPTS", 50},
};

// A dialog's column: its own controls over the scaling box and the OK / Cancel row.
void finishLayout(DialogBase* dialog, QGroupBox* scaling, QWidget* buttons, QLayout* body) {
    // The layout is installed on the dialog itself, so the dialog owns every layout and widget
    // added below.
    auto* outer = new QVBoxLayout(dialog);
    // The dialog's size follows the layout's size hint, so it cannot be resized by hand and it
    // re-fits when controls change their hints.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(8);
    // ScaleDialog passes no body, leaving only the scaling box and the buttons.
    if (body) outer->addLayout(body);
    outer->addWidget(scaling);
    outer->addWidget(buttons);
}

QFormLayout* formLayout() {
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fields stay at their size hint, so each edit keeps the character width that makeEdit gave it
    // instead of stretching to the column.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setHorizontalSpacing(12);
    return form;
}

// ---------------------------------------------------------------------------------------------

class ScaleDialog : public DialogBase {
public:
    // The dialog shows only the shared scaling box.
    ScaleDialog(int creation, QWidget* owner) : DialogBase(OptionDialogKind::Scale, creation, owner) {
        finishLayout(this, scalingBox(), buttonRow(), nullptr);
        // initialise is called here rather than from DialogBase's constructor, because the
        // controls it fills exist only now. Inside the base constructor the derived override would
        // not be reached either.
        initialise();
    }
    void initialise() override {
        initialiseScaling();
        applyReadOnly();
    }
    bool store() override {
        // storeScaling returns nothing, so the scaling entries never keep this dialog open.
        storeScaling(true);
        return true;
    }
};

class TgaDialog : public DialogBase {
public:
    TgaDialog(int creation, QWidget* owner) : DialogBase(OptionDialogKind::Tga, creation, owner) {
        // The two radios go into one button group, which makes them exclusive.
        t16_ = makeRadio(26, QStringLiteral("Targa 16 output"));
        t32_ = makeRadio(27, QStringLiteral("Targa 32 output"));
        auto* group = new QButtonGroup(this);
        group->addButton(t16_);
        group->addButton(t32_);
        auto* body = new QVBoxLayout;
        body->addWidget(t16_);
        body->addWidget(t32_);
        finishLayout(this, scalingBox(), buttonRow(), body);
        initialise();
    }
    void initialise() override {
        (options().tgaDepth == 32 ? t32_ : t16_)->setChecked(true);
        initialiseScaling();
        applyReadOnly();
    }
    bool store() override {
        storeScaling(true);
        // The radios are tested one by one. If neither were checked, the stored depth would stay
        // unchanged.
        if (t16_->isChecked()) options().tgaDepth = 16;
        if (t32_->isChecked()) options().tgaDepth = 32;
        return true;
    }

private:
    QRadioButton* t16_;
    QRadioButton* t32_;
};

class R555Dialog : public DialogBase {
public:
    R555Dialog(int creation, QWidget* owner) : DialogBase(OptionDialogKind::R555, creation, owner) {
        random_ = makeCheck(22, QStringLiteral("Random dithering algorithm"));
        auto* body = new QVBoxLayout;
        body->addWidget(random_);
        finishLayout(this, scalingBox(), buttonRow(), body);
        initialise();
    }
    void initialise() override {
        random_->setChecked(options().r555Random != 0);
        initialiseScaling();
        applyReadOnly();
    }
    bool store() override {
        storeScaling(true);
        options().r555Random = random_->isChecked() ? 1 : 0;
        return true;
    }

private:
    QCheckBox* random_;
};

class DyuvDialog : public DialogBase {
public:
    DyuvDialog(int creation, QWidget* owner) : DialogBase(OptionDialogKind::Dyuv, creation, owner) {
        y_ = makeEdit(15);
        u_ = makeEdit(13);
        v_ = makeEdit(14);
        eachLine_ = makeCheck(19, QStringLiteral("New start values each line"));
        oldCoef_ = makeCheck(20, QStringLiteral("Old coefficients"));
        ccir_ = makeCheck(43, QStringLiteral("Enforce CCIR Constraints"));
        auto* form = formLayout();
        form->addRow(QStringLiteral("Global Y start value"), y_);
        form->addRow(QStringLiteral("Global U start value"), u_);
        form->addRow(QStringLiteral("Global V start value"), v_);
        auto* body = new QVBoxLayout;
        body->addLayout(form);
        body->addWidget(eachLine_);
        body->addWidget(oldCoef_);
        body->addWidget(ccir_);
        finishLayout(this, scalingBox(), buttonRow(), body);
        // clicked fires only for user clicks, not for the setChecked calls in initialise, so
        // loading the options does not clear the fields.
        connect(eachLine_, &QCheckBox::clicked, this, [this] { showStartValues(); });
        initialise();
    }
    void initialise() override {
        const ConversionOptions& o = options();
        setNumber(y_, o.dyuvY);
        setNumber(u_, o.dyuvU);
        setNumber(v_, o.dyuvV);
        eachLine_->setChecked(o.dyuvEachLine != 0);
        oldCoef_->setChecked(o.dyuvOldCoef != 0);
        ccir_->setChecked(o.dyuvCcir != 0);
        initialiseScaling();
        applyReadOnly();
    }
    bool store() override {
        ConversionOptions& o = options();
        storeScaling(true);
        // The && chain stops at the first bad start value. Later values and all three flags are
        // then not stored, while the scaling has already been stored.
        return readStart(y_, o.dyuvY, 16, "Y start value must be between 0 and 256") &&
               readStart(u_, o.dyuvU, 128, "U start value must be between 0 and 256") &&
               readStart(v_, o.dyuvV, 128, "V start value must be between 0 and 256") && storeFlags();
    }

private:
    // Checking the box empties the three fields. Unchecking refills them from the stored options,
    // not from anything typed before.
    void showStartValues() {
        if (eachLine_->isChecked()) {
            y_->clear();
            u_->clear();
            v_->clear();
        } else {
            setNumber(y_, options().dyuvY);
            setNumber(u_, options().dyuvU);
            setNumber(v_, options().dyuvV);
        }
    }
    bool readStart(QLineEdit* edit, std::int16_t& field, std::int16_t replacement, const char* text) {
        // With new start values each line the fields are emptied; an empty one keeps the stored
        // global value instead of turning it into 0.
        if (eachLine_->isChecked() && edit->text().trimmed().isEmpty()) return true;
        // An empty field with the box unchecked reads as 0, the way atol reads it, and is
        // accepted.
        const std::int16_t value = ReadLongField(edit);
        // The accepted range is 0 to 256 inclusive. For example, "300" fails and Y falls back to
        // 16 (U and V to 128), shown in the field before the message.
        if (value < 0 || value > 256) {
            field = replacement;
            setNumber(edit, replacement);
            message(text);
            return false;
        }
        // The value is written to the options at once, so earlier fields stay stored even if a
        // later one fails.
        field = value;
        return true;
    }
    bool storeFlags() {
        ConversionOptions& o = options();
        o.dyuvEachLine = eachLine_->isChecked() ? 1 : 0;
        o.dyuvOldCoef = oldCoef_->isChecked() ? 1 : 0;
        o.dyuvCcir = ccir_->isChecked() ? 1 : 0;
        return true;
    }

    QLineEdit *y_, *u_, *v_;
    QCheckBox *eachLine_, *oldCoef_, *ccir_;
};

class CutDialog : public DialogBase {
public:
    CutDialog(int creation, QWidget* owner) : DialogBase(OptionDialogKind::CutRgb, creation, owner) {
        x_ = makeEdit(32);
        y_ = makeEdit(34);
        w_ = makeEdit(35);
        h_ = makeEdit(36);
        auto* form = formLayout();
        form->addRow(QStringLiteral("X of top left corner"), x_);
        form->addRow(QStringLiteral("Y of top left corner"), y_);
        form->addRow(QStringLiteral("Width of cut"), w_);
        form->addRow(QStringLiteral("Height of cut"), h_);
        finishLayout(this, scalingBox(), buttonRow(), form);
        initialise();
    }
    void initialise() override {
        const ConversionOptions& o = options();
        setNumber(x_, o.cutX);
        setNumber(y_, o.cutY);
        setNumber(w_, o.cutWidth);
        setNumber(h_, o.cutHeight);
        initialiseScaling();
        applyReadOnly();
    }
    bool store() override {
        ConversionOptions& o = options();
        storeScaling(true);
        // Short-circuit order is X, Y, width, height. Each field is stored as soon as it reads
        // non-negative, and the first negative one stops the chain.
        return read(x_, o.cutX, "X of top left corner must be positive") &&
               read(y_, o.cutY, "Y of top left corner must be positive") &&
               read(w_, o.cutWidth, "Width of top left corner must be positive") &&
               read(h_, o.cutHeight, "Height of top left corner must be positive");
    }

private:
    bool read(QLineEdit* edit, std::int16_t& field, const char* text) {
        // ReadLongField keeps the low 16 bits as a signed number. For example, "40000" becomes
        // -25536, which fails the check and is reset to 0.
        field = ReadLongField(edit);
        if (field >= 0) return true;
        field = 0;
        setNumber(edit, 0);
        message(text);
        return false;
    }

    QLineEdit *x_, *y_, *w_, *h_;
};

class OverlayDialog : public DialogBase {
public:
    OverlayDialog(int creation, QWidget* owner)
        : DialogBase(OptionDialogKind::DyuvOverlay, creation, owner), files_(this) {
        // The directory list's "select" message is shown through this dialog's message box.
        files_.setMessenger([this](const char* text) { message(text); });
        x_ = makeEdit(31);
        y_ = makeEdit(33);
        ccir_ = makeCheck(43, QStringLiteral("Enforce CCIR Constraints"));
        imageOnly_ = makeCheck(17, QStringLiteral("Write image data only"));

        auto* background = new QGroupBox(QStringLiteral("DYUV background image"), this);
        auto* bgLayout = new QVBoxLayout(background);
        bgLayout->addWidget(files_.mask());
        bgLayout->addWidget(files_.widget());

        auto* form = formLayout();
        form->addRow(QStringLiteral("X pixel offset"), x_);
        form->addRow(QStringLiteral("Y pixel offset"), y_);
        auto* right = new QVBoxLayout;
        right->addLayout(form);
        right->addWidget(ccir_);
        right->addWidget(imageOnly_);
        right->addStretch(1);

        auto* body = new QHBoxLayout;
        body->setSpacing(12);
        body->addWidget(background, 1);
        body->addLayout(right);
        finishLayout(this, scalingBox(), buttonRow(), body);
        initialise();
    }
    void initialise() override {
        ConversionOptions& o = options();
        setNumber(x_, o.ovlX);
        setNumber(y_, o.ovlY);
        ccir_->setChecked(o.ovlCcir != 0);
        imageOnly_->setChecked(o.ovlImageOnly != 0);
        // The stored name stays "<directory>/*.*" until OK takes a file; Cancel and a read-only
        // view give back the name found here, so looking at the options loses no background.
        initialBackground_ = o.ovlBackground;
        // Initialise may rewrite the stored name into its directory plus "*.*" and select the file
        // part in the list.
        files_.Initialise(o.ovlBackground);
        // A read-only view puts the stored name back at once, so merely showing the options leaves
        // it as it was.
        if (!editable()) o.ovlBackground = initialBackground_;
        initialiseScaling();
        applyReadOnly();
    }
    bool store() override {
        ConversionOptions& o = options();
        storeScaling(true);
        // The selection is taken before the offsets. A selected directory is entered instead and
        // returns false without a message, so the dialog stays open and the offsets are not read
        // yet.
        if (!files_.TakeSelection(o.ovlBackground, "Select background image", true)) return false;
        // A wrong offset stays stored as typed; the dialog stays open to mend it.
        o.ovlX = ReadLongField(x_);
        // X must be non-negative and even. For example, 7 fails because 7 % 2 is 1, and -2 fails
        // on the sign test.
        if (o.ovlX < 0 || o.ovlX % 2 != 0) {
            message("X offset must be positive and even");
            return false;
        }
        o.ovlY = ReadLongField(y_);
        if (o.ovlY < 0) {
            message("Y offset must be positive");
            return false;
        }
        o.ovlImageOnly = imageOnly_->isChecked() ? 1 : 0;
        o.ovlCcir = ccir_->isChecked() ? 1 : 0;
        return true;
    }
    // Cancel restores the name saved by initialise. The result is 0 when isMaskOrEmpty reports
    // true for that name, otherwise 1, which is also DialogBase's default.
    int cancelResult() override {
        options().ovlBackground = initialBackground_;
        return options().ovlBackground.isMaskOrEmpty() ? 0 : 1;
    }

private:
    DirectoryList files_;
    OptionName initialBackground_;
    QLineEdit *x_, *y_;
    QCheckBox *ccir_, *imageOnly_;
};

// ---------------------------------------------------------------------------------------------
// FINDCLUT and RL7: one plan over the fields of their option group. In file mode a CLUT file is
// chosen from the list and entries may be eliminated; in design mode the CLUT is designed for
// each image with the method and sizes of the right-hand column.

struct ClutFields {
    // Every member points into ConversionOptions, at either the FINDCLUT or the RL7 member, as
    // chosen by ClutDialog's constructor. initialise() and check() therefore serve both dialogs
    // through one code path.
    std::int16_t* dither;
    std::int16_t* size;
    std::int16_t* reserve;
    std::int16_t* discard;
    std::int16_t* resolution;
    std::int16_t* method;
    std::int16_t* maxSize;
    // Nonzero means file mode, with a common CLUT file; zero means design mode, with a CLUT
    // designed for each image.
    std::int16_t* useFile;
    // The range of CLUT entries to eliminate. 32767 in either end stands for an empty field, as
    // showElimination and check() convert it.
    std::int16_t* elimFirst;
    std::int16_t* elimLast;
    OptionName* file;
    // Null for RL7, so the code tests the force8_ control, which also exists only for FINDCLUT,
    // before using it.
    std::int16_t* force8;  // FINDCLUT only
    const char* resolutionMessage;
};

class ClutDialog : public DialogBase {
public:
    ClutDialog(OptionDialogKind kind, int creation, QWidget* owner)
        : DialogBase(kind, creation, owner), files_(this), rl7_(kind == OptionDialogKind::Rl7) {
        ConversionOptions& o = options();
        if (rl7_) {
            // RL7 has no force-8 option, so that pointer stays null.
            f_ = {&o.rl7Dither,    &o.rl7Size,   &o.rl7Reserve,   &o.rl7Discard,  &o.rl7Resolution,
                  &o.rl7Method,    &o.rl7MaxSize, &o.rl7UseFile,  &o.rl7ElimFirst, &o.rl7ElimLast,
                  &o.rl7File,      nullptr,       "CLUT resolution must be greater than 0"};
        } else {
            f_ = {&o.clutDither,   &o.clutSize,    &o.clutReserve, &o.clutDiscard,   &o.clutResolution,
                  &o.clutMethod,   &o.clutMaxSize, &o.clutUseFile, &o.clutElimFirst, &o.clutElimLast,
                  &o.clutFile,     &o.clutForce8,  "CLUT resolution be greater than 0"};
        }
        files_.setMessenger([this](const char* text) { message(text); });
        // build() must run before initialise(), which fills the controls that build() creates.
        build();
        initialise();
    }

    void initialise() override {
        ConversionOptions& o = options();
        // The mode comes from the stored option, not from the radios, so initialise always shows
        // what is stored.
        const bool fileMode = *f_.useFile != 0;
        setNumber(dither_, *f_.dither);
        if (rl7_) {
            setNumber(transparent_, o.rl7Transparent);
            setNumber(hOffset_, o.rl7HOffset);
            setNumber(vOffset_, o.rl7VOffset);
            shortRuns_->setChecked(o.rl7ShortRuns != 0);
            clip_->setChecked(o.rl7Clip != 0);
        }
        {
            // Blocks the mode button group's own signals while the two radios are set from the
            // stored mode.
            const QSignalBlocker quiet(modeGroup_);
            commonClut_->setChecked(fileMode);
            bestClut_->setChecked(!fileMode);
        }
        if (fileMode) {
            files_.SetEnabled(true, true);
            if (force8_) {
                force8_->setEnabled(true);
                force8_->setChecked(*f_.force8 != 0);
            }
            elimFirst_->setEnabled(true);
            elimLast_->setEnabled(true);
            showElimination(elimFirst_, *f_.elimFirst);
            showElimination(elimLast_, *f_.elimLast);
            initialiseFileList();
            // Method 0 matches no radio, so all three are left unchecked and then frozen against
            // clicks.
            setMethodRadios(0);
            for (QRadioButton* r : methods_) freeze(r, true);
            // In file mode the design fields are emptied and disabled, and check() does not read
            // them.
            for (QLineEdit* e : designFields()) {
                e->clear();
                e->setEnabled(false);
            }
        } else {
            for (QRadioButton* r : methods_) freeze(r, false);
            for (QLineEdit* e : designFields()) e->setEnabled(true);
            setNumber(size_, *f_.size);
            setNumber(reserve_, *f_.reserve);
            setNumber(discard_, *f_.discard);
            setNumber(resolution_, *f_.resolution);
            setMethodRadios(*f_.method);
            // The RL7 dialog leaves its mask field as it is in design mode.
            files_.SetEnabled(false, rl7_ ? files_.mask()->isEnabled() : false);
            if (force8_) {
                force8_->setChecked(false);
                force8_->setEnabled(false);
            }
            // In design mode the elimination fields are emptied and disabled, and check() does not
            // read them.
            elimFirst_->clear();
            elimLast_->clear();
            elimFirst_->setEnabled(false);
            elimLast_->setEnabled(false);
        }
        initialiseScaling();
        applyReadOnly();
    }

    bool store() override {
        *f_.useFile = commonClut_->isChecked() ? 1 : 0;
        return check(true);
    }

    int cancelResult() override {
        // In file mode, Cancel reports 0 when isMaskOrEmpty is true for the stored file name. In
        // design mode it always reports 1.
        if (*f_.useFile) return f_.file->isMaskOrEmpty() ? 0 : 1;
        return 1;
    }

private:
    void build() {
        commonClut_ = makeRadio(4, QStringLiteral("Common CLUT for all"));
        bestClut_ = makeRadio(5, QStringLiteral("Best CLUT for each"));
        modeGroup_ = new QButtonGroup(this);
        modeGroup_->addButton(commonClut_);
        modeGroup_->addButton(bestClut_);
        // A click on a mode radio sets the mode: common CLUT means file mode (1), best CLUT means
        // design mode (0).
        connect(commonClut_, &QRadioButton::clicked, this, [this] { switchMode(1); });
        connect(bestClut_, &QRadioButton::clicked, this, [this] { switchMode(0); });

        // Only FINDCLUT gets the force-8 check box; for RL7 force8_ stays null.
        if (!rl7_) force8_ = makeCheck(1, QStringLiteral("Force writing CLUT 8"));
        elimFirst_ = makeEdit(2);
        elimLast_ = makeEdit(3);
        // A radio's position plus one is its method number: histogram 1, fast 2, variance 3.
        // setMethodRadios and check() both rely on this order.
        methods_ = {makeRadio(9, QStringLiteral("Default Histogram Method")),
                    makeRadio(12, QStringLiteral("Fast algorithm")), makeRadio(29, QStringLiteral("Variance method"))};
        // The method radios are exclusive among themselves, apart from the mode radios in
        // modeGroup_.
        methodGroup_ = new QButtonGroup(this);
        for (QRadioButton* r : methods_) methodGroup_->addButton(r);
        size_ = makeEdit(24);
        reserve_ = makeEdit(23);
        discard_ = makeEdit(10);
        resolution_ = makeEdit(8);
        dither_ = makeEdit(11);

        // Left: the CLUT file.
        auto* fileBox = new QGroupBox(this);
        auto* fileLayout = new QVBoxLayout(fileBox);
        fileLayout->addWidget(commonClut_);
        auto* maskRow = new QHBoxLayout;
        maskRow->addWidget(new QLabel(QStringLiteral("Mask"), fileBox));
        maskRow->addWidget(files_.mask(), 1);
        fileLayout->addLayout(maskRow);
        fileLayout->addWidget(files_.widget(), 1);
        if (force8_) fileLayout->addWidget(force8_);
        auto* elimRow = new QHBoxLayout;
        elimRow->addWidget(new QLabel(QStringLiteral("Eliminate CLUT entries"), fileBox));
        elimRow->addWidget(elimFirst_);
        elimRow->addWidget(new QLabel(QStringLiteral("to"), fileBox));
        elimRow->addWidget(elimLast_);
        elimRow->addStretch(1);
        fileLayout->addLayout(elimRow);

        // Right: the designed CLUT.
        auto* designBox = new QGroupBox(this);
        auto* designLayout = new QVBoxLayout(designBox);
        designLayout->addWidget(bestClut_);
        auto* methodsLayout = new QVBoxLayout;
        methodsLayout->setContentsMargins(20, 0, 0, 0);
        for (QRadioButton* r : methods_) methodsLayout->addWidget(r);
        designLayout->addLayout(methodsLayout);
        auto* designForm = formLayout();
        designForm->addRow(QStringLiteral("Size of CLUT"), size_);
        designForm->addRow(QStringLiteral("Save n Places at start of CLUT"), reserve_);
        designForm->addRow(QStringLiteral("Discard CLUT entry < n pixels"), discard_);
        designForm->addRow(QStringLiteral("CLUT resolution "), resolution_);
        designLayout->addLayout(designForm);
        designLayout->addStretch(1);

        auto* columns = new QHBoxLayout;
        columns->setSpacing(12);
        columns->addWidget(fileBox, 1);
        columns->addWidget(designBox);

        // Below: what both modes share.
        auto* common = formLayout();
        common->addRow(QStringLiteral("Dithering Coef"), dither_);
        auto* body = new QVBoxLayout;
        body->addLayout(columns);
        if (rl7_) {
            // The RL7 controls are created only here, so they stay null for FINDCLUT. initialise()
            // and check() touch them only when rl7_ is set.
            transparent_ = makeEdit(28);
            hOffset_ = makeEdit(16);
            vOffset_ = makeEdit(30);
            shortRuns_ = makeCheck(18, QStringLiteral("Maximum run = 127"));
            clip_ = makeCheck(21, QStringLiteral("Clip picture to 384 pixels"));
            common->addRow(QStringLiteral("Transparency CLUT entry"), transparent_);
            auto* rl7Box = new QGroupBox(this);
            auto* grid = new QGridLayout(rl7Box);
            grid->setHorizontalSpacing(12);
            grid->addLayout(common, 0, 0);
            auto* offsets = formLayout();
            offsets->addRow(QStringLiteral("Horizontal offset"), hOffset_);
            offsets->addRow(QStringLiteral("Vertical offset"), vOffset_);
            grid->addLayout(offsets, 0, 1);
            grid->addWidget(shortRuns_, 1, 0);
            grid->addWidget(clip_, 1, 1);
            grid->setColumnStretch(2, 1);
            body->addWidget(rl7Box);
        } else {
            auto* row = new QHBoxLayout;
            row->addLayout(common);
            row->addStretch(1);
            body->addLayout(row);
        }
        finishLayout(this, scalingBox(), buttonRow(), body);
    }

    // These are the fields that belong to design mode only.
    std::vector<QLineEdit*> designFields() const { return {size_, reserve_, discard_, resolution_}; }

    // 32767 shows as an empty field. check() turns an empty or non-numeric field back into 32767,
    // so the value survives a round trip.
    static void showElimination(QLineEdit* edit, std::int16_t value) {
        if (value == 32767)
            edit->clear();
        else
            edit->setText(QString::number(value));
    }

    void setMethodRadios(int method) {
        // An exclusive group will not let its checked button be unchecked by setChecked(false).
        // Lifting exclusivity lets method 0 clear all radios. For example, method 2 leaves only
        // "Fast algorithm" checked.
        methodGroup_->setExclusive(false);
        for (std::size_t i = 0; i < methods_.size(); ++i) methods_[i]->setChecked(method == int(i) + 1);
        methodGroup_->setExclusive(true);
    }

    void initialiseFileList() {
        // Initialise may rewrite the name, so the original is kept for the read-only case.
        const OptionName before = *f_.file;
        const bool selected = files_.Initialise(*f_.file);
        if (!editable()) {
            *f_.file = before;  // a read-only view changes nothing
            return;
        }
        const QString entry = files_.Selected();
        // When editable, a selected "[dir]" entry is entered in the list. A selected file becomes
        // the stored name, joined with the current list directory.
        if (selected && platform::IsDirectoryEntry(entry.toStdString())) {
            files_.Enter(entry);
        } else if (selected) {
            *f_.file = platform::JoinPath(DirectoryList::CurrentDirectory(), entry.toStdString());
        }
    }

    // A click on the radio of the other mode keeps what the fields hold (quietly), then shows
    // the dialog in the new mode.
    void switchMode(int fileMode) {
        // Nothing happens in a read-only dialog or when the clicked radio's mode is already
        // stored.
        if (!editable() || *f_.useFile == fileMode) return;
        // The fields are stored without messages, and the result is ignored. A bad value is
        // silently replaced by fail() and the switch still goes ahead.
        check(false);
        *f_.useFile = static_cast<std::int16_t>(fileMode);
        // Re-running initialise shows the controls of the new mode.
        initialise();
    }

    // Reads a field; a wrong value is replaced (field and option) before its message shows.
    bool fail(QLineEdit* edit, std::int16_t* field, std::int16_t replacement, const char* text, bool messages) {
        // With a null field, as for the elimination range, neither the option nor the edit text is
        // replaced. Only the message is shown.
        if (field) {
            *field = replacement;
            setNumber(edit, replacement);
        }
        if (messages) message(text);
        return false;
    }

    // Order: scaling, dither, the RL7 extras, then the file-mode or design-mode fields. Each value
    // is written to the options as it is read, and the first failure returns false with the
    // earlier values kept.
    bool check(bool messages) {
        ConversionOptions& o = options();
        storeScaling(messages);
        *f_.dither = ReadUnsignedField(dither_);
        // Dither must be 0 to 128, and a non-number reads as 0. For example, "200" fails and both
        // the field and the option become 0.
        if (*f_.dither < 0 || *f_.dither > 128)
            return fail(dither_, f_.dither, 0, "Dithering coef must be between 0 and 128", messages);
        if (rl7_) {
            o.rl7Transparent = ReadUnsignedField(transparent_);
            // The upper bound is the stored rl7Size, which the design-mode size field further down
            // has not yet updated. A failure resets the entry to 8.
            if (o.rl7Transparent < 0 || o.rl7Transparent > o.rl7Size)
                return fail(transparent_, &o.rl7Transparent, 8,
                            "Transparency entry must be greater than 0 and less than size of CLUT", messages);
            o.rl7HOffset = ReadUnsignedField(hOffset_);
            if (o.rl7HOffset < 0)
                return fail(hOffset_, &o.rl7HOffset, 0, "Horizontal offset must be greater than 0", messages);
            o.rl7VOffset = ReadUnsignedField(vOffset_);
            if (o.rl7VOffset < 0)
                return fail(vOffset_, &o.rl7VOffset, 0, "Vertical_offset must be greater than 0", messages);
            o.rl7ShortRuns = shortRuns_->isChecked() ? 1 : 0;
            o.rl7Clip = clip_->isChecked() ? 1 : 0;
        }
        if (*f_.useFile) {
            if (force8_) *f_.force8 = force8_->isChecked() ? 1 : 0;
            bool translated = false;
            *f_.elimFirst = ReadUnsignedField(elimFirst_, &translated);
            // An empty or non-numeric field becomes 32767. If both are empty, 32767 ≤ 32767
            // passes. "5" to an empty field passes as 5 to 32767. An empty field to "10" fails,
            // because 32767 > 10.
            if (!translated) *f_.elimFirst = 32767;
            *f_.elimLast = ReadUnsignedField(elimLast_, &translated);
            if (!translated) *f_.elimLast = 32767;
            if (*f_.elimFirst < 0 || *f_.elimFirst > *f_.elimLast)
                return fail(elimFirst_, nullptr, 0, "Bad eliminate entry values", messages);
            // In file mode the result is the file selection. A selected directory is entered and
            // returns false, keeping the dialog open.
            return files_.TakeSelection(*f_.file, "Select CLUT file image", messages);
        }
        *f_.size = ReadUnsignedField(size_);
        // The size must be 0 to the per-kind maximum. On failure it is reset to that maximum.
        if (*f_.size < 0 || *f_.size > *f_.maxSize)
            return fail(size_, f_.size, *f_.maxSize, "Incorrect number of colors for conversion", messages);
        *f_.reserve = ReadUnsignedField(reserve_);
        // The reserve is checked against the size that was just stored. On failure it is reset to
        // 0.
        if (*f_.reserve < 0 || *f_.reserve > *f_.size)
            return fail(reserve_, f_.reserve, 0, "Places to save less than 0 or greater than size of CLUT", messages);
        *f_.discard = ReadUnsignedField(discard_);
        // A negative discard count resets it to 3, and a negative resolution resets it to 8.
        if (*f_.discard < 0) return fail(discard_, f_.discard, 3, "Discard entries must be greater than 0", messages);
        *f_.resolution = ReadUnsignedField(resolution_);
        if (*f_.resolution < 0) return fail(resolution_, f_.resolution, 8, f_.resolutionMessage, messages);
        // The method comes from the checked radio. With none checked, the stored method stays.
        for (std::size_t i = 0; i < methods_.size(); ++i)
            if (methods_[i]->isChecked()) *f_.method = static_cast<std::int16_t>(i + 1);
        *f_.file = "";
        return true;
    }

    DirectoryList files_;
    bool rl7_;
    // The table is zero-initialised and then filled in the constructor.
    ClutFields f_{};
    QRadioButton *commonClut_ = nullptr, *bestClut_ = nullptr;
    QButtonGroup *modeGroup_ = nullptr, *methodGroup_ = nullptr;
    std::vector<QRadioButton*> methods_;
    QCheckBox* force8_ = nullptr;
    QLineEdit *elimFirst_ = nullptr, *elimLast_ = nullptr;
    QLineEdit *size_ = nullptr, *reserve_ = nullptr, *discard_ = nullptr, *resolution_ = nullptr;
    QLineEdit* dither_ = nullptr;
    QLineEdit *transparent_ = nullptr, *hOffset_ = nullptr, *vOffset_ = nullptr;
    QCheckBox *shortRuns_ = nullptr, *clip_ = nullptr;
};

}  // namespace

// The span covers the static table, so it stays valid for the life of the program.
std::span<const OptionDialogInfo> OptionDialogTable() { return kDialogs; }

// An exact, case-sensitive match on the template name. An unknown name gives nullptr.
const OptionDialogInfo* FindOptionDialog(std::string_view templateName) {
    for (const OptionDialogInfo& info : kDialogs)
        if (templateName == info.templateName) return &info;
    return nullptr;
}

// A kind missing from the table falls back to the first row.
const OptionDialogInfo& OptionDialogFor(OptionDialogKind kind) {
    for (const OptionDialogInfo& info : kDialogs)
        if (info.kind == kind) return info;
    return kDialogs[0];
}

// Both FINDCLUT and RL7 build a ClutDialog, which picks its fields by kind. A value outside the
// listed kinds gives nullptr.
std::unique_ptr<OptionDialog> CreateOptionDialog(OptionDialogKind kind, int creationValue, QWidget* owner) {
    switch (kind) {
        case OptionDialogKind::Scale: return std::make_unique<ScaleDialog>(creationValue, owner);
        case OptionDialogKind::Tga: return std::make_unique<TgaDialog>(creationValue, owner);
        case OptionDialogKind::R555: return std::make_unique<R555Dialog>(creationValue, owner);
        case OptionDialogKind::Dyuv: return std::make_unique<DyuvDialog>(creationValue, owner);
        case OptionDialogKind::CutRgb: return std::make_unique<CutDialog>(creationValue, owner);
        case OptionDialogKind::DyuvOverlay: return std::make_unique<OverlayDialog>(creationValue, owner);
        case OptionDialogKind::FindClut:
        case OptionDialogKind::Rl7: return std::make_unique<ClutDialog>(kind, creationValue, owner);
    }
    return nullptr;
}

int DialogBoxParam(std::string_view templateName, QWidget* owner, int creationValue) {
    const OptionDialogInfo* info = FindOptionDialog(templateName);
    // An unknown template name returns -1 without creating a dialog.
    if (!info) return -1;
    const std::unique_ptr<OptionDialog> dialog = CreateOptionDialog(info->kind, creationValue, owner);
    dialog->exec();
    // The dialog runs modally. When it reports ended(), its endResult() is returned; otherwise
    // QDialog's result() is returned.
    return dialog->ended() ? dialog->endResult() : dialog->result();
}

}  // namespace pixmill::dialogs

namespace {

// Maps the kind to its template name and runs the dialog by name. The untyped owner is treated as
// a QWidget, and the result is narrowed to 16 bits.
int16_t runDialog(pixmill::dialogs::OptionDialogKind kind, void* owner, int16_t creationValue) {
    const auto& info = pixmill::dialogs::OptionDialogFor(kind);
    return static_cast<int16_t>(
        pixmill::dialogs::DialogBoxParam(info.templateName, static_cast<QWidget*>(owner), creationValue));
}

}  // namespace

extern "C" {

using pixmill::dialogs::OptionDialogKind;

// One C entry point per dialog. A creation value of 0 opens the dialog read-only.
int16_t CLUT_OPTS(void* owner, int16_t creation) { return runDialog(OptionDialogKind::FindClut, owner, creation); }
int16_t RL7_OPTS(void* owner, int16_t creation) { return runDialog(OptionDialogKind::Rl7, owner, creation); }
int16_t TGA_OPTS(void* owner, int16_t creation) { return runDialog(OptionDialogKind::Tga, owner, creation); }
int16_t DYUV_OPTS(void* owner, int16_t creation) { return runDialog(OptionDialogKind::Dyuv, owner, creation); }
int16_t R555_OPTS(void* owner, int16_t creation) { return runDialog(OptionDialogKind::R555, owner, creation); }
int16_t CUTRGB_OPTS(void* owner, int16_t creation) { return runDialog(OptionDialogKind::CutRgb, owner, creation); }
int16_t DYUOVL_OPTS(void* owner, int16_t creation) { return runDialog(OptionDialogKind::DyuvOverlay, owner, creation); }
int16_t SCALE_OPTS(void* owner, int16_t creation) { return runDialog(OptionDialogKind::Scale, owner, creation); }

}  // extern "C"
