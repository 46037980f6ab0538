/*
 * Drives the option dialogs made by CreateOptionDialog through their controls, which are found by
 * numeric object name, and checks what each dialog writes into Options() and which messages it
 * raises. Small helpers click, read or test a control by id. FileDialogTest adds a temporary
 * directory holding CLUT, picture and text files plus a subdirectory, and points the shared
 * DirectoryList current directory at it for one test. Each test creates a dialog with an editable
 * flag, sets fields, presses OK or Cancel, then asserts on texts(), messages, ended(), endResult()
 * and the stored options. Stored options persist from one dialog to the next within a test, so
 * later steps build on earlier ones.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <memory>

#include "pixmill/front/dialogs/dialog_parts.h"
#include "pixmill/pixmill.h"
#include "tests/gui/gui_support.h"
#include "tests/support/temp_dir.h"

namespace pixmill::testing {
namespace {

using dialogs::CreateOptionDialog;
using dialogs::OptionDialog;
using dialogs::OptionDialogKind;

// OK and Cancel are the push buttons named 7 and 6. click() emits clicked directly, so the dialog
// need not be shown, but a disabled button ignores it.
void ClickOk(OptionDialog* dialog) { Control<QPushButton>(dialog, 7)->click(); }
void ClickCancel(OptionDialog* dialog) { Control<QPushButton>(dialog, 6)->click(); }
// Goes through QAbstractButton so one helper serves push buttons, check boxes and radio buttons
// alike.
void Click(OptionDialog* dialog, int id) { Control<QAbstractButton>(dialog, id)->click(); }
bool Checked(OptionDialog* dialog, int id) { return Control<QAbstractButton>(dialog, id)->isChecked(); }
bool Enabled(OptionDialog* dialog, int id) { return Control<QWidget>(dialog, id)->isEnabled(); }

// A directory with two CLUT files, a DYUV picture and a subdirectory.
class FileDialogTest : public DialogTest {
protected:
    // Every file holds a single zero byte; only the names matter to the listings. The mixed-case
    // "Sea.CL7" shows that entries sort without regard to case and that a "*.cl?" mask still
    // matches it.
    void SetUp() override {
        DialogTest::SetUp();
        for (const char* name : {"sky.cl8", "Sea.CL7", "back.d", "notes.txt"}) WriteFileBytes(dir.file(name), {0});
        std::filesystem::create_directory(dir.path() / "sub");
        WriteFileBytes(dir.file("sub/deep.cl4"), {0});
        // The current directory is process-wide static state that file-mode dialogs list from. It
        // is saved and pointed at the temp directory before any dialog is created, and TearDown
        // restores it so later tests see the old value.
        saved = dialogs::DirectoryList::CurrentDirectory();
        dialogs::DirectoryList::CurrentDirectory() = base();
    }
    void TearDown() override {
        dialogs::DirectoryList::CurrentDirectory() = saved;
        DialogTest::TearDown();
    }
    std::string saved;
    // lexically_normal drops redundant separators so the string compares equal to the directory
    // label and to the stored option paths the tests expect.
    std::string base() const { return dir.path().lexically_normal().string(); }
    TempDir dir;
};

// Collects every row of list 39 in display order: file names first, then the bracketed "[..]" and
// subdirectory entries.
QStringList Entries(OptionDialog* dialog) {
    QStringList out;
    auto* list = Control<QListWidget>(dialog, 39);
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Each row gives the text, the value ReadUnsignedField returns, whether it reports success, and
// what ReadLongField returns. "65535" fits 16 unsigned bits and reads back as int16 -1; "40000"
// gives 40000 - 65536 = -25536. "70000" fails the unsigned reader, while the long reader keeps the
// low 16 bits, 70000 - 65536 = 4464. "12ab" and "-5" fail the unsigned reader, yet read 12 and -5
// as long values.
TEST(DialogNumbers, FieldsReadLikeTheOldEditHelpers) {
    struct Case {
        const char* text;
        std::int16_t unsignedValue;
        bool translated;
        std::int16_t longValue;
    };
    const Case cases[] = {
        {"17", 17, true, 17},          {" 42 ", 42, true, 42},      {"", 0, false, 0},
        {"-5", 0, false, -5},          {"12ab", 0, false, 12},      {"65535", -1, true, -1},
        {"40000", -25536, true, -25536}, {"70000", 0, false, 4464}, {"abc", 0, false, 0},
    };
    QLineEdit edit;
    for (const Case& c : cases) {
        edit.setText(QString::fromLatin1(c.text));
        // The flag starts as the opposite of the expected result, which proves the reader writes
        // it instead of leaving it untouched.
        bool translated = !c.translated;
        EXPECT_EQ(dialogs::ReadUnsignedField(&edit, &translated), c.unsignedValue) << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
        EXPECT_EQ(dialogs::ReadLongField(&edit), c.longValue) << c.text;
    }
}

// Each case names a dialog kind, the template name FindOptionDialog maps back to that kind, the
// window title, and the extra control ids the dialog must own. Ids 7, 6, 40, 41 and 42 are checked
// for every kind, and Control is called here only for its lookup.
TEST_F(DialogTest, EveryDialogHasItsCaptionButtonsAndScalingBox) {
    struct Case {
        OptionDialogKind kind;
        const char* templateName;
        const char* caption;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {OptionDialogKind::Scale, "SCALE_OPT", "Scale", {}},
        {OptionDialogKind::Tga, "TGA_OPTS", "TGA Options", {26, 27}},
        {OptionDialogKind::R555, "R555_OPTS", "RGB555 Options", {22}},
        {OptionDialogKind::Dyuv, "DYUV_OPTS", "DYUV Options", {15, 13, 14, 19, 20, 43}},
        {OptionDialogKind::CutRgb, "CUTRGB_OPT", "CUT RGB888 Options", {32, 34, 35, 36}},
        {OptionDialogKind::DyuvOverlay, "DYUOVL_OPT", "DYUV_OVL Options", {38, 37, 39, 31, 33, 43, 17}},
        {OptionDialogKind::FindClut, "FCLUT_OPT", "FINDCLUT Options", {4, 5, 38, 37, 39, 1, 2, 3, 9, 12, 29, 24, 23, 10, 8, 11}},
        {OptionDialogKind::Rl7, "RL7_OPT", "RL7 Options", {4, 5, 38, 37, 39, 2, 3, 9, 12, 29, 24, 23, 10, 8, 11, 28, 16, 30, 18, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The second argument is the editable flag; 1 lets the controls change the options, while
        // the read-only test below passes 0.
        auto dialog = CreateOptionDialog(c.kind, 1);
        EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(dialogs::FindOptionDialog(c.templateName)->kind, c.kind);
        for (int id : {7, 6, 40, 41, 42}) Control(dialog.get(), id);
        for (int id : c.ids) Control(dialog.get(), id);
        EXPECT_TRUE(Control<QPushButton>(dialog.get(), 7)->isDefault());
    }
    // An unknown template name yields nullptr from the lookup and -1 from DialogBoxParam.
    EXPECT_EQ(dialogs::FindOptionDialog("NOPE"), nullptr);
    EXPECT_EQ(dialogs::DialogBoxParam("NOPE", nullptr, 1), -1);
    auto rl7 = CreateOptionDialog(OptionDialogKind::Rl7, 1);
    EXPECT_EQ(rl7->findChild<QCheckBox*>("1"), nullptr);  // no "Force writing CLUT 8"
}

// TGA opens with scaling off, so field 41 stays disabled until box 40 is checked, which fills it
// with 384. A width of 0 and an empty height both fail. OK then shows both errors, stores the
// defaults 384 x 280, still takes the depth from button 27, and closes with result 1.
TEST_F(DialogTest, ScaleWidthZeroInformsStoresDefaultAndCloses) {
    auto dialog = CreateOptionDialog(OptionDialogKind::Tga, 1);
    EXPECT_FALSE(Enabled(dialog.get(), 41));
    Click(dialog.get(), 40);
    EXPECT_TRUE(Enabled(dialog.get(), 41));
    EXPECT_EQ(FieldText(dialog.get(), 41), "384");
    SetField(dialog.get(), 41, "0");
    SetField(dialog.get(), 42, "");
    Click(dialog.get(), 27);
    ClickOk(dialog.get());
    EXPECT_EQ(texts(), (std::vector<std::string>{"Scale width must be between greater than 0",
                                                 "Scale height must be between greater than 0"}));
    EXPECT_EQ(messages[0].caption, "ERROR");
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(dialog->endResult(), 1);
    EXPECT_EQ(Options().scaleOn, 1);
    EXPECT_EQ(Options().scaleWidth, 384);
    EXPECT_EQ(Options().scaleHeight, 280);
    EXPECT_EQ(Options().tgaDepth, 32);

    // Unchecking the box only clears scaleOn; the sizes stay.
    Options().scaleWidth = 500;
    // Options persist, so the Scale dialog opens with the box checked and the width changed to
    // 500.
    auto again = CreateOptionDialog(OptionDialogKind::Scale, 1);
    EXPECT_TRUE(Checked(again.get(), 40));
    EXPECT_EQ(FieldText(again.get(), 41), "500");
    Click(again.get(), 40);
    // Unchecking blanks the field's text but leaves the stored width alone.
    EXPECT_EQ(FieldText(again.get(), 41), "");
    ClickOk(again.get());
    EXPECT_EQ(Options().scaleOn, 0);
    EXPECT_EQ(Options().scaleWidth, 500);
}

TEST_F(DialogTest, CancelStoresNothing) {
    // In every kind, box 40 is toggled before Cancel. Afterwards scaleOn is still 0 and no message
    // appeared, so Cancel drops the toggle. Each kind ends with result 1.
    for (OptionDialogKind kind : {OptionDialogKind::Tga, OptionDialogKind::R555, OptionDialogKind::Dyuv,
                                  OptionDialogKind::CutRgb, OptionDialogKind::Scale}) {
        auto dialog = CreateOptionDialog(kind, 1);
        Click(dialog.get(), 40);
        ClickCancel(dialog.get());
        EXPECT_TRUE(dialog->ended());
        EXPECT_EQ(dialog->endResult(), 1);
    }
    EXPECT_EQ(Options().scaleOn, 0);
    EXPECT_TRUE(messages.empty());
}

// Fields are checked in the order Y, U, V. The first invalid field shows its message and stops the
// check, and the dialog stays open.
TEST_F(DialogTest, DyuvStartValuesAreChecked) {
    auto dialog = CreateOptionDialog(OptionDialogKind::Dyuv, 1);
    EXPECT_EQ(FieldText(dialog.get(), 15), "16");
    SetField(dialog.get(), 15, "300");
    SetField(dialog.get(), 13, "100");
    ClickOk(dialog.get());
    EXPECT_EQ(texts(), std::vector<std::string>{"Y start value must be between 0 and 256"});
    // The rejected Y is not stored, and U is never reached, so dyuvU keeps its default 128
    // although 100 was typed.
    EXPECT_EQ(Options().dyuvY, 16);
    EXPECT_EQ(Options().dyuvU, 128);  // not reached
    EXPECT_FALSE(dialog->ended());

    SetField(dialog.get(), 15, "");  // empty reads as 0, which is valid
    SetField(dialog.get(), 14, "-1");
    ClickOk(dialog.get());
    EXPECT_EQ(texts().back(), "V start value must be between 0 and 256");
    // Fields before the failing V are stored as they pass: Y becomes 0 and U becomes 100, while V
    // keeps 128.
    EXPECT_EQ(Options().dyuvY, 0);
    EXPECT_EQ(Options().dyuvU, 100);
    EXPECT_EQ(Options().dyuvV, 128);
    // 256 is accepted, so the allowed range includes both 0 and 256. Box 20 sets dyuvOldCoef.
    SetField(dialog.get(), 14, "256");
    Click(dialog.get(), 20);
    ClickOk(dialog.get());
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(Options().dyuvV, 256);
    EXPECT_EQ(Options().dyuvOldCoef, 1);
}

// Box 19 blanks the start fields while checked and restores the stored values when unchecked.
// After the third click it is checked, so OK stores dyuvEachLine 1 and keeps Y 20 and U 128 from
// Options, not from the blank fields.
TEST_F(DialogTest, DyuvEachLineEmptiesTheStartFieldsButKeepsTheValues) {
    Options().dyuvY = 20;
    auto dialog = CreateOptionDialog(OptionDialogKind::Dyuv, 1);
    Click(dialog.get(), 19);
    EXPECT_EQ(FieldText(dialog.get(), 15), "");
    Click(dialog.get(), 19);
    EXPECT_EQ(FieldText(dialog.get(), 15), "20");
    Click(dialog.get(), 19);
    ClickOk(dialog.get());
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(Options().dyuvEachLine, 1);
    EXPECT_EQ(Options().dyuvY, 20);
    EXPECT_EQ(Options().dyuvU, 128);
}

// Fields are checked in the order X, Y, width, height. The first negative one shows its message,
// is written back as "0" and stops the check, so cutWidth keeps 384 while its field still holds
// -1.
TEST_F(DialogTest, CutStopsAtTheFirstNegativeValue) {
    auto dialog = CreateOptionDialog(OptionDialogKind::CutRgb, 1);
    EXPECT_EQ(FieldText(dialog.get(), 36), "280");
    SetField(dialog.get(), 32, "10");
    SetField(dialog.get(), 34, "-3");
    SetField(dialog.get(), 35, "-1");
    ClickOk(dialog.get());
    EXPECT_EQ(texts(), std::vector<std::string>{"Y of top left corner must be positive"});
    EXPECT_EQ(Options().cutX, 10);
    EXPECT_EQ(Options().cutY, 0);
    EXPECT_EQ(FieldText(dialog.get(), 34), "0");
    EXPECT_EQ(Options().cutWidth, 384);
    // Y now reads "0" and passes, so the next OK stops at the width.
    ClickOk(dialog.get());
    EXPECT_EQ(texts().back(), "Width of top left corner must be positive");
    EXPECT_FALSE(dialog->ended());
    // Numbers are read like atol; the low 16 bits land in the field.
    SetField(dialog.get(), 35, "65936xyz");
    ClickOk(dialog.get());
    EXPECT_TRUE(dialog->ended());
    // The digits before "xyz" give 65936, and 65936 - 65536 = 400 is stored.
    EXPECT_EQ(Options().cutWidth, 400);
}

TEST_F(DialogTest, FindclutSizeAboveTheFormatsLimit) {
    SET_OPTION_STRUCTURE(10);  // CLUT 4
    // In this format the dialog opens in design mode, with radios 5 and 9 checked and a colour
    // limit of 16.
    auto dialog = CreateOptionDialog(OptionDialogKind::FindClut, 1);
    EXPECT_TRUE(Checked(dialog.get(), 5));
    EXPECT_TRUE(Checked(dialog.get(), 9));
    EXPECT_EQ(FieldText(dialog.get(), 24), "16");
    SetField(dialog.get(), 24, "17");
    // 17 is over the limit: the message shows, clutSize keeps 16, and the field is rewritten to
    // "16".
    ClickOk(dialog.get());
    EXPECT_EQ(texts(), std::vector<std::string>{"Incorrect number of colors for conversion"});
    EXPECT_EQ(Options().clutSize, 16);
    EXPECT_EQ(FieldText(dialog.get(), 24), "16");
    EXPECT_FALSE(dialog->ended());

    SetField(dialog.get(), 24, "10");
    SetField(dialog.get(), 23, "12");
    // 10 colours pass, but 12 places to save exceed a size of 10, so clutReserve stays 0.
    ClickOk(dialog.get());
    EXPECT_EQ(texts().back(), "Places to save less than 0 or greater than size of CLUT");
    EXPECT_EQ(Options().clutReserve, 0);
    EXPECT_FALSE(dialog->ended());

    SetField(dialog.get(), 11, "129");
    ClickOk(dialog.get());
    EXPECT_EQ(texts().back(), "Dithering coef must be between 0 and 128");
    EXPECT_EQ(Options().clutDither, 0);

    SetField(dialog.get(), 11, "40");
    SetField(dialog.get(), 10, "40000");  // above 32767: negative once stored
    ClickOk(dialog.get());
    // 40000 fails the discard check after the dither value 40 passed. The next OK no longer
    // reports discard, because the rejected field is written back from its stored value.
    EXPECT_EQ(texts().back(), "Discard entries must be greater than 0");
    EXPECT_EQ(Options().clutDiscard, 3);
    // 65535 reads as -1 in 16 bits, so the resolution check fails and clutResolution keeps 8.
    SetField(dialog.get(), 8, "65535");
    ClickOk(dialog.get());
    EXPECT_EQ(texts().back(), "CLUT resolution be greater than 0");
    EXPECT_EQ(Options().clutResolution, 8);

    // After radio 29, OK stores every field and clutMethod 3.
    Click(dialog.get(), 29);
    ClickOk(dialog.get());
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(Options().clutSize, 10);
    EXPECT_EQ(Options().clutDither, 40);
    EXPECT_EQ(Options().clutMethod, 3);
    EXPECT_EQ(Options().clutFile.view(), "");  // design mode empties the CLUT file
    EXPECT_EQ(Options().clutUseFile, 0);
}

TEST_F(FileDialogTest, FindclutFileModeListsSelectsAndChecksElimination) {
    // With clutUseFile set and a stored file, the dialog opens in file mode. Label 37 shows the
    // file's directory, mask 38 reads "*.*", and the stored file is preselected in the list.
    Options().clutUseFile = 1;
    Options().clutFile = base() + "/sky.cl8";
    Options().clutElimFirst = 4;
    auto dialog = CreateOptionDialog(OptionDialogKind::FindClut, 1);
    EXPECT_TRUE(Checked(dialog.get(), 4));
    EXPECT_EQ(Control<QLabel>(dialog.get(), 37)->text().toStdString(), base());
    EXPECT_EQ(FieldText(dialog.get(), 38), "*.*");
    EXPECT_EQ(Entries(dialog.get()), (QStringList{"back.d", "notes.txt", "Sea.CL7", "sky.cl8", "[..]", "[sub]"}));
    EXPECT_EQ(Control<QListWidget>(dialog.get(), 39)->currentItem()->text(), "sky.cl8");
    EXPECT_EQ(Options().clutFile.view(), base() + "/sky.cl8");
    EXPECT_EQ(FieldText(dialog.get(), 2), "4");
    EXPECT_EQ(FieldText(dialog.get(), 3), "");  // 32767 stays empty
    // The design-mode fields are disabled and blank while a file is in use.
    for (int id : {24, 23, 10, 8}) {
        EXPECT_FALSE(Enabled(dialog.get(), id)) << id;
        EXPECT_EQ(FieldText(dialog.get(), id), "") << id;
    }
    for (int id : {9, 12, 29}) EXPECT_FALSE(Checked(dialog.get(), id)) << id;
    // The design-method radios do not toggle while a file is used.
    QTest::mouseClick(Control<QRadioButton>(dialog.get(), 12), Qt::LeftButton);
    EXPECT_FALSE(Checked(dialog.get(), 12));

    // Typing a mask lists again.
    SetField(dialog.get(), 38, "*.cl?");
    // Editing the mask relists at once; the directory entries stay whatever the mask.
    EXPECT_EQ(Entries(dialog.get()), (QStringList{"Sea.CL7", "sky.cl8", "[..]", "[sub]"}));

    SetField(dialog.get(), 2, "10");
    SetField(dialog.get(), 3, "5");
    // Row 0 of the "*.cl?" listing is Sea.CL7, which the final OK stores as clutFile.
    Control<QListWidget>(dialog.get(), 39)->setCurrentRow(0);
    ClickOk(dialog.get());
    EXPECT_EQ(texts(), std::vector<std::string>{"Bad eliminate entry values"});
    EXPECT_FALSE(dialog->ended());

    // Blank elimination fields are stored as 32767, the value that earlier showed as blank. Box 1
    // sets clutForce8.
    SetField(dialog.get(), 2, "");
    SetField(dialog.get(), 3, "");
    Click(dialog.get(), 1);
    ClickOk(dialog.get());
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(Options().clutElimFirst, 32767);
    EXPECT_EQ(Options().clutElimLast, 32767);
    EXPECT_EQ(Options().clutForce8, 1);
    EXPECT_EQ(Options().clutFile.view(), base() + "/Sea.CL7");
    EXPECT_EQ(Options().clutUseFile, 1);
}

TEST_F(FileDialogTest, FileModeWithoutASelectionOrOnADirectory) {
    // A stored mask instead of a file name opens its directory, and the stored name becomes that
    // directory plus the field's "*.*" mask, with nothing selected.
    Options().clutUseFile = 1;
    Options().clutFile = base() + "/*.cl?";
    auto dialog = CreateOptionDialog(OptionDialogKind::FindClut, 1);
    EXPECT_EQ(Options().clutFile.view(), base() + "/*.*");
    EXPECT_TRUE(Control<QListWidget>(dialog.get(), 39)->selectedItems().isEmpty());
    ClickOk(dialog.get());
    EXPECT_EQ(texts(), std::vector<std::string>{"Select CLUT file image"});
    EXPECT_FALSE(dialog->ended());

    // A directory entry is entered and the dialog stays open, without a message.
    auto* list = Control<QListWidget>(dialog.get(), 39);
    // OK on a directory entry enters it instead of accepting. The label and list switch to sub,
    // and messages still holds only the earlier one.
    list->setCurrentRow(static_cast<int>(Entries(dialog.get()).indexOf("[sub]")));
    ClickOk(dialog.get());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(dialog->ended());
    EXPECT_EQ(Control<QLabel>(dialog.get(), 37)->text().toStdString(), base() + "/sub");
    EXPECT_EQ(Entries(dialog.get()), (QStringList{"deep.cl4", "[..]"}));

    // A double-click on [..] goes back up.
    QListWidgetItem* up = list->item(1);
    // Emitting the signal directly reaches the same handler a real double-click would.
    emit list->itemDoubleClicked(up);
    EXPECT_EQ(Control<QLabel>(dialog.get(), 37)->text().toStdString(), base());

    // Cancel with a mask as the stored name gives 0.
    ClickCancel(dialog.get());
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(dialog->endResult(), 0);
}

TEST_F(FileDialogTest, ModeSwitchStoresQuietlyAndShowsTheOtherMode) {
    // Switching to file mode stores the design fields without any message. The size 300 is
    // replaced by the limit 256, and dither 7 is kept.
    auto dialog = CreateOptionDialog(OptionDialogKind::FindClut, 1);
    SetField(dialog.get(), 24, "300");  // wrong, but a switch shows no message
    SetField(dialog.get(), 11, "7");
    Click(dialog.get(), 4);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Options().clutUseFile, 1);
    EXPECT_EQ(Options().clutDither, 7);
    EXPECT_EQ(Options().clutSize, 256);  // replaced by the limit
    EXPECT_TRUE(Checked(dialog.get(), 4));
    EXPECT_TRUE(Enabled(dialog.get(), 39));
    EXPECT_TRUE(Enabled(dialog.get(), 1));
    EXPECT_FALSE(Enabled(dialog.get(), 24));
    EXPECT_EQ(FieldText(dialog.get(), 24), "");

    // Switching back stores the selected entry as clutFile, clears clutUseFile, and shows the
    // design fields again, with the list and box 1 disabled.
    Control<QListWidget>(dialog.get(), 39)->setCurrentRow(static_cast<int>(Entries(dialog.get()).indexOf("sky.cl8")));
    Click(dialog.get(), 5);
    EXPECT_EQ(Options().clutUseFile, 0);
    EXPECT_EQ(Options().clutFile.view(), base() + "/sky.cl8");
    EXPECT_EQ(FieldText(dialog.get(), 24), "256");
    EXPECT_FALSE(Enabled(dialog.get(), 39));
    EXPECT_FALSE(Enabled(dialog.get(), 1));
    EXPECT_TRUE(Checked(dialog.get(), 9));

    // Cancel keeps what the switches stored; in design mode its result is 1.
    ClickCancel(dialog.get());
    EXPECT_EQ(dialog->endResult(), 1);
    EXPECT_EQ(Options().clutFile.view(), base() + "/sky.cl8");
}

TEST_F(FileDialogTest, Rl7ChecksItsOwnFieldsFirst) {
    // RL7 opens in design mode with 128 colours, and the list and elimination fields are disabled.
    auto dialog = CreateOptionDialog(OptionDialogKind::Rl7, 1);
    EXPECT_EQ(FieldText(dialog.get(), 24), "128");
    EXPECT_FALSE(Enabled(dialog.get(), 39));
    EXPECT_FALSE(Enabled(dialog.get(), 2));
    SetField(dialog.get(), 28, "129");
    SetField(dialog.get(), 24, "500");
    // Transparency 129 is checked against the size before the size itself, so the transparency
    // message comes first and rl7Transparent keeps 8.
    ClickOk(dialog.get());
    EXPECT_EQ(texts(), std::vector<std::string>{"Transparency entry must be greater than 0 and less than size of CLUT"});
    EXPECT_EQ(Options().rl7Transparent, 8);
    // 40000 and, below, 50000 read as negative 16-bit values, so the offset checks fail.
    SetField(dialog.get(), 16, "40000");
    ClickOk(dialog.get());
    EXPECT_EQ(texts().back(), "Horizontal offset must be greater than 0");
    SetField(dialog.get(), 16, "2");
    SetField(dialog.get(), 30, "50000");
    ClickOk(dialog.get());
    EXPECT_EQ(texts().back(), "Vertical_offset must be greater than 0");
    SetField(dialog.get(), 30, "3");
    Click(dialog.get(), 21);
    ClickOk(dialog.get());
    // Once RL7's own fields pass, the size 500 fails the shared colour check and rl7Size keeps
    // 128.
    EXPECT_EQ(texts().back(), "Incorrect number of colors for conversion");
    EXPECT_EQ(Options().rl7Size, 128);
    SetField(dialog.get(), 8, "40000");
    ClickOk(dialog.get());
    EXPECT_EQ(texts().back(), "CLUT resolution must be greater than 0");
    // Each rejected field was written back from its stored value, so a second OK passes without
    // further edits.
    ClickOk(dialog.get());
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(Options().rl7HOffset, 2);
    EXPECT_EQ(Options().rl7VOffset, 3);
    EXPECT_EQ(Options().rl7Clip, 1);
    EXPECT_EQ(Options().rl7ShortRuns, 0);
    EXPECT_EQ(Options().rl7File.view(), "");

    // File mode takes a CLUT file from the list.
    Options().rl7UseFile = 1;
    Options().rl7File = base() + "/Sea.CL7";
    auto fileDialog = CreateOptionDialog(OptionDialogKind::Rl7, 1);
    EXPECT_EQ(Control<QListWidget>(fileDialog.get(), 39)->currentItem()->text(), "Sea.CL7");
    ClickOk(fileDialog.get());
    EXPECT_TRUE(fileDialog->ended());
    EXPECT_EQ(Options().rl7File.view(), base() + "/Sea.CL7");
    // With a file now stored, Cancel returns 1; with a mask stored it returns 0, as the earlier
    // tests show.
    auto cancelled = CreateOptionDialog(OptionDialogKind::Rl7, 1);
    ClickCancel(cancelled.get());
    EXPECT_EQ(cancelled->endResult(), 1);  // a file, not a mask
}

TEST_F(FileDialogTest, OverlayNeedsAFileAndAnEvenOffset) {
    Options().ovlBackground = base() + "/back.d";
    auto dialog = CreateOptionDialog(OptionDialogKind::DyuvOverlay, 1);
    // Until OK takes the file, the stored name is the directory's mask.
    EXPECT_EQ(Options().ovlBackground.view(), base() + "/*.*");
    EXPECT_EQ(Control<QListWidget>(dialog.get(), 39)->currentItem()->text(), "back.d");
    SetField(dialog.get(), 31, "3");
    ClickOk(dialog.get());
    EXPECT_EQ(texts(), std::vector<std::string>{"X offset must be positive and even"});
    EXPECT_EQ(Options().ovlX, 3);  // stays stored as typed
    // Even a failing OK first takes the selected entry as the background name.
    EXPECT_EQ(Options().ovlBackground.view(), base() + "/back.d");
    EXPECT_FALSE(dialog->ended());
    SetField(dialog.get(), 31, "4");
    SetField(dialog.get(), 33, "-2");
    ClickOk(dialog.get());
    EXPECT_EQ(texts().back(), "Y offset must be positive");
    SetField(dialog.get(), 33, "6");
    // Box 17 sets ovlImageOnly, and ovlCcir stays 0.
    Click(dialog.get(), 17);
    ClickOk(dialog.get());
    EXPECT_TRUE(dialog->ended());
    EXPECT_EQ(Options().ovlY, 6);
    EXPECT_EQ(Options().ovlImageOnly, 1);
    EXPECT_EQ(Options().ovlCcir, 0);

    // Cancel gives back the background the dialog started with.
    auto looked = CreateOptionDialog(OptionDialogKind::DyuvOverlay, 1);
    EXPECT_EQ(Options().ovlBackground.view(), base() + "/*.*");
    ClickCancel(looked.get());
    EXPECT_EQ(looked->endResult(), 1);
    EXPECT_EQ(Options().ovlBackground.view(), base() + "/back.d");
    // A read-only dialog leaves the stored name as it was instead of replacing it with the mask.
    auto readOnly = CreateOptionDialog(OptionDialogKind::DyuvOverlay, 0);
    EXPECT_EQ(Options().ovlBackground.view(), base() + "/back.d");

    // The load value "*.d" lists the current directory's pictures; nothing is selected.
    Options().ovlBackground = "*.d";
    auto second = CreateOptionDialog(OptionDialogKind::DyuvOverlay, 1);
    ClickOk(second.get());
    // A bare mask selects nothing, so OK asks for a background and Cancel returns 0.
    EXPECT_EQ(texts().back(), "Select background image");
    ClickCancel(second.get());
    EXPECT_EQ(second->endResult(), 0);
}

TEST_F(DialogTest, ReadOnlyDialogShowsButDoesNotChange) {
    // Created with 0, the dialog receives real mouse clicks, yet the check states do not change.
    // The scale field and OK stay disabled.
    Options().r555Random = 1;
    Options().scaleOn = 1;
    auto dialog = CreateOptionDialog(OptionDialogKind::R555, 0);
    dialog->show();
    EXPECT_TRUE(Checked(dialog.get(), 22));
    QTest::mouseClick(Control<QCheckBox>(dialog.get(), 22), Qt::LeftButton);
    QTest::mouseClick(Control<QCheckBox>(dialog.get(), 40), Qt::LeftButton);
    EXPECT_TRUE(Checked(dialog.get(), 22));
    EXPECT_TRUE(Checked(dialog.get(), 40));
    EXPECT_FALSE(Enabled(dialog.get(), 41));
    EXPECT_FALSE(Enabled(dialog.get(), 7));
    // accept() is called directly because the disabled OK ignores clicks. It does not end the
    // dialog, while Cancel does.
    dialog->accept();
    EXPECT_FALSE(dialog->ended());
    ClickCancel(dialog.get());
    EXPECT_TRUE(dialog->ended());

    auto clut = CreateOptionDialog(OptionDialogKind::FindClut, 0);
    EXPECT_FALSE(Enabled(clut.get(), 24));
    EXPECT_FALSE(Enabled(clut.get(), 11));
    // A click on file radio 4 changes neither clutUseFile nor which radio is checked.
    QTest::mouseClick(Control<QRadioButton>(clut.get(), 4), Qt::LeftButton);
    EXPECT_EQ(Options().clutUseFile, 0);
    EXPECT_TRUE(Checked(clut.get(), 5));

    // Viewing a file-mode group leaves its CLUT file name alone, even one that is gone.
    Options().clutUseFile = 1;
    Options().clutFile = "/nonexistent-dir/gone.cl8";
    auto fileView = CreateOptionDialog(OptionDialogKind::FindClut, 0);
    EXPECT_TRUE(Checked(fileView.get(), 4));
    EXPECT_EQ(Options().clutFile.view(), "/nonexistent-dir/gone.cl8");
}

TEST_F(DialogTest, MessageBoxesAreOwnedByTheFocusWindow) {
    // The handler records the owner passed to it. The dialog is shown, activated and one of its
    // fields given focus before OK fails, so the owner is the dialog itself.
    QWidget* owner = nullptr;
    dialogs::SetMessageBoxHandler([&](QWidget* o, const QString& caption, const QString&) {
        owner = o;
        EXPECT_EQ(caption, "ERROR");
    });
    auto dialog = CreateOptionDialog(OptionDialogKind::CutRgb, 1);
    dialog->show();
    dialog->activateWindow();
    Control<QLineEdit>(dialog.get(), 32)->setFocus();
    SetField(dialog.get(), 32, "-1");
    ClickOk(dialog.get());
    EXPECT_EQ(owner, dialog.get());
}

}  // namespace
}  // namespace pixmill::testing
