// The labelling and print options dialogs on the offscreen platform, over a real settings
// file: what they show, what Ok, Cancel, Reset and Defaults write, and the limits refused.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>

#include "support/text_files.h"
#include "settings/settings_sections.h"
#include "shell/label_options_dialog.h"
#include "shell/print_options_dialog.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

// Lets a dialog closed with WA_DeleteOnClose go.
void FinishClosing() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns the ids whose button is checked in the order the ids are given, so each expected vector
// must list its ids in that same order.
std::vector<int> Checked(const TemplateDialog& dialog, std::initializer_list<int> ids) {
  std::vector<int> checked;
  for (int id : ids)
    if (dialog.Button(id)->isChecked()) checked.push_back(id);
  return checked;
}

// The lines of one section of an ini text, its header included.
std::vector<std::string> Section(const std::string& text, const std::string& name) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : test::Lines(text)) {
    // Any header line switches collection on only for the named section and off for every other
    // one. Lines before the first header are never taken, and empty lines are dropped, so blank
    // lines never affect a comparison.
    if (!line.empty() && line[0] == '[') inside = line == "[" + name + "]";
    if (inside && !line.empty()) lines.push_back(line);
  }
  return lines;
}

// A saved file far from the defaults in every [Labels] and [Print] key.
constexpr LabelSettings kSavedLabels{kShowExpBranch | kLabelList | kLowerCase | kFreeSpaceSlice,
                                     kSegmentMegabytes, kSpaceKilobytes, kRootShort, kUpMedium,
                                     kUseDefaultPosition, kUseDefaultPosition, 500, 400};
// These flags with the limits 25 and 50 are what the print dialog's two fields are expected to
// show on opening.
constexpr PrintSettings kSavedPrint{kShowLargeDir | kShowAll, 25, 50};

// Each test starts from kSavedLabels and kSavedPrint written to its own settings file. The dialogs
// are given `labels` and `print`, and the tests expect Ok to write the result back into these
// members.
class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT in SetUp stops the test before any dialog opens if the starting file cannot be
    // written.
    ASSERT_TRUE(WriteLabelSettings(store, labels));
    ASSERT_TRUE(WritePrintSettings(store, print));
  }
  // A dialog that deleted itself on close leaves its QPointer null, and deleting null does
  // nothing. So only dialogs still open at the end are freed here.
  void TearDown() override {
    delete labelDialog.data();
    delete printDialog.data();
  }

  // Each call makes a new dialog. Reassigning the QPointer does not delete the previous one, so
  // the loops close each dialog before opening the next.
  LabelOptionsDialog& OpenLabels() {
    labelDialog = new LabelOptionsDialog(labels, store, nullptr);
    labelDialog->show();
    return *labelDialog;
  }
  PrintOptionsDialog& OpenPrint() {
    printDialog = new PrintOptionsDialog(print, store, nullptr);
    printDialog->show();
    return *printDialog;
  }
  std::string FileText() const { return test::ReadText(store.Path()); }

  test::TempTree tree;
  // The store is declared after `tree` because it needs tree.Abs, and members are initialised in
  // declaration order.
  ProfileStore store{tree.Abs("sorvane.ini")};
  LabelSettings labels = kSavedLabels;
  PrintSettings print = kSavedPrint;
  QPointer<LabelOptionsDialog> labelDialog;
  QPointer<PrintOptionsDialog> printDialog;
};

TEST_F(OptionsDialogTest, LabellingShowsTheCurrentChoices) {
  LabelOptionsDialog& dialog = OpenLabels();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Sorvane: Options");
  EXPECT_FALSE(dialog.isModal());
  EXPECT_EQ(Checked(dialog, {kIdLabelPie, kIdShowExpBranch, kIdLowerCase, kIdFreeSpaceSlice}),
            (std::vector<int>{kIdShowExpBranch, kIdLowerCase, kIdFreeSpaceSlice}));
  // Only the ids of the four label radio groups are listed, and exactly one per group is expected
  // to be checked, matching kSavedLabels.
  EXPECT_EQ(Checked(dialog, {302, 303, 304, 305, 306, 307, 309, 310, 311, 312, 313, 314}),
            (std::vector<int>{kSegmentMegabytes, kSpaceKilobytes, kRootShort, kUpMedium}));
  EXPECT_EQ(dialog.Button(kRootShort)->text().toStdString(), "'/'");
}

// The same edits, Defaults included, are made twice: once ended by Cancel and once by closing the
// window. Both endings must delete the dialog and leave `labels` and the file's bytes unchanged.
TEST_F(OptionsDialogTest, LabellingCancelAndCloseLeaveTheFileByteIdentical) {
  const std::string before = FileText();
  for (const bool viaCloseButton : {false, true}) {
    LabelOptionsDialog& dialog = OpenLabels();
    dialog.Button(kIdLabelPie)->click();
    dialog.Button(kIdLowerCase)->click();
    dialog.Button(kSegmentPercent)->click();
    dialog.Button(kUpShort)->click();
    dialog.Button(kIdDefaults)->click();
    if (viaCloseButton) dialog.close();
    else dialog.Button(kIdCancel)->click();
    // Deferred deletion has to run before isNull can report the dialog gone.
    FinishClosing();
    EXPECT_TRUE(labelDialog.isNull()) << viaCloseButton;
    EXPECT_EQ(labels, kSavedLabels) << viaCloseButton;
    EXPECT_EQ(FileText(), before) << viaCloseButton;
  }
}

// Reset goes back to the values the dialog opened with, not to the defaults. Ok then writes those
// same values, so the file stays byte-identical.
TEST_F(OptionsDialogTest, LabellingResetThenOkWritesTheValuesItOpenedWith) {
  const std::string before = FileText();
  LabelOptionsDialog& dialog = OpenLabels();
  dialog.Button(kIdShowExpBranch)->click();
  dialog.Button(kIdLabelPie)->click();
  dialog.Button(kSpaceBytes)->click();
  dialog.Button(kRootFull)->click();
  dialog.Button(kIdReset)->click();
  EXPECT_EQ(dialog.WorkingCopy(), kSavedLabels);
  EXPECT_EQ(Checked(dialog, {305, 306, 307, 309, 310, 311}), (std::vector<int>{kSpaceKilobytes, kRootShort}));
  dialog.Button(kIdOk)->click();
  FinishClosing();
  EXPECT_TRUE(labelDialog.isNull());
  EXPECT_EQ(labels, kSavedLabels);
  EXPECT_EQ(FileText(), before);
}

// A second store in a subdirectory, written with the defaults, supplies the reference text of a
// first-run [Labels] section.
TEST_F(OptionsDialogTest, LabellingDefaultsThenOkWritesTheFirstRunSection) {
  ProfileStore firstRun(tree.Abs("first/sorvane.ini"));
  ASSERT_TRUE(WriteLabelSettings(firstRun, kDefaultLabelSettings));

  LabelOptionsDialog& dialog = OpenLabels();
  dialog.Button(kIdDefaults)->click();
  EXPECT_EQ(Checked(dialog, {kIdLabelPie, kIdShowExpBranch, kIdLowerCase, kIdFreeSpaceSlice}),
            (std::vector<int>{kIdLabelPie}));
  dialog.Button(kIdOk)->click();
  EXPECT_EQ(labels, kDefaultLabelSettings);  // LabelList, which no control shows, included
  // Only [Labels] is compared, because the reference file was given no other section.
  EXPECT_EQ(Section(FileText(), "Labels"), Section(test::ReadText(firstRun.Path()), "Labels"));
}

// For each of the four groups, start from the defaults and click the second button, then the
// third. Only the third may stay checked, the group must report it, Ok must store its id in the
// matching field, and the file must hold the expected line.
TEST_F(OptionsDialogTest, LabellingThirdButtonOfEachGroupIsTheOnlyOneChecked) {
  struct Case {
    std::vector<int> group;
    // A pointer to member selects which LabelSettings field each case checks after Ok.
    std::uint16_t LabelSettings::*field;
    const char* key;
    const char* written;
  };
  const Case cases[] = {
      {{302, 303, 304}, &LabelSettings::segmentLabel, "SegmentLabel=", "SegmentLabel=Megabytes"},
      {{305, 306, 307}, &LabelSettings::spaceLabel, "SpaceLabel=", "SpaceLabel=Megabytes"},
      {{309, 310, 311}, &LabelSettings::rootLabel, "RootLabel=", "RootLabel=Short"},
      {{312, 313, 314}, &LabelSettings::upLabel, "UpLabel=", "UpLabel=Short"},
  };
  for (const Case& c : cases) {
    labels = kDefaultLabelSettings;
    LabelOptionsDialog& dialog = OpenLabels();
    dialog.Button(c.group[1])->click();
    dialog.Button(c.group[2])->click();
    EXPECT_EQ(Checked(dialog, {c.group[0], c.group[1], c.group[2]}), std::vector<int>{c.group[2]}) << c.key;
    EXPECT_EQ(dialog.GroupOf(c.group[0])->checkedId(), c.group[2]) << c.key;
    dialog.Button(kIdOk)->click();
    FinishClosing();
    EXPECT_EQ(labels.*(c.field), c.group[2]) << c.key;
    bool found = false;
    for (const std::string& line : Section(FileText(), "Labels"))
      if (line.rfind(c.key, 0) == 0) found = (line == c.written);
    EXPECT_TRUE(found) << c.written;
  }
}

TEST_F(OptionsDialogTest, PrintShowsTheCurrentChoices) {
  PrintOptionsDialog& dialog = OpenPrint();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Sorvane: Print Options");
  EXPECT_FALSE(dialog.isModal());
  EXPECT_EQ(Checked(dialog, {kIdShowLargeTree, kIdFileInTree, kIdCount, kIdPercent, kIdTop, kIdAll}),
            (std::vector<int>{kIdPercent, kIdAll}));
  EXPECT_EQ(dialog.Field(kIdCountField)->text(), QStringLiteral("25"));
  EXPECT_EQ(dialog.Field(kIdPercentField)->text(), QStringLiteral("50"));
}

// Leading zeros, surrounding spaces, 0, 100 and 9999 are all accepted. Each result is then read
// back from the file to check that what was stored matches `print`.
TEST_F(OptionsDialogTest, PrintTakesTheWholeNumberTyped) {
  struct Case {
    const char* count;
    const char* percent;
    std::int16_t countLimit;
    std::int16_t percentLimit;
  };
  const Case cases[] = {
      {"25", "100", 25, 100},  // all three characters of 100
      {"9999", "7", 9999, 7},
      {" 0 ", "0", 0, 0},
      {"0100", "090", 100, 90},
  };
  for (const Case& c : cases) {
    print = kSavedPrint;
    PrintOptionsDialog& dialog = OpenPrint();
    dialog.Field(kIdCountField)->setText(QString::fromUtf8(c.count));
    dialog.Field(kIdPercentField)->setText(QString::fromUtf8(c.percent));
    dialog.Button(kIdOk)->click();
    FinishClosing();
    EXPECT_TRUE(printDialog.isNull()) << c.count << " " << c.percent;
    EXPECT_EQ(print.countLimit, c.countLimit) << c.count;
    EXPECT_EQ(print.percentLimit, c.percentLimit) << c.percent;
    // Reading starts from the defaults, so a key missing from the file would show up as a default
    // value differing from `print`.
    PrintSettings read = kDefaultPrintSettings;
    ReadPrintSettings(store, read);
    EXPECT_EQ(read, print) << c.count << " " << c.percent;
  }
}

// The refused inputs are non-digits, percent above 100, empty text, a sign, a decimal point, count
// above 9999 and a number too large for the field. Each refusal must keep the dialog open, show a
// message, select the whole bad text, and store nothing, not even the check box change.
TEST_F(OptionsDialogTest, PrintRefusesWhatIsNotAWholeNumberInRange) {
  struct Case {
    int field;
    const char* text;
  };
  const Case cases[] = {
      {kIdPercentField, "abc"}, {kIdPercentField, "250"}, {kIdPercentField, "101"}, {kIdPercentField, ""},
      {kIdPercentField, "-5"},  {kIdPercentField, "1.5"}, {kIdPercentField, "+5"},  {kIdCountField, "10000"},
      {kIdCountField, "12ab"},  {kIdCountField, "99999999999"},
  };
  const std::string before = test::ReadText(store.Path());
  PrintOptionsDialog& dialog = OpenPrint();
  dialog.Button(kIdFileInTree)->click();  // a change that must not be stored either
  for (const Case& c : cases) {
    // Both fields are set back to good values each round, so only the field under test holds bad
    // input.
    dialog.Field(kIdCountField)->setText(QStringLiteral("10"));
    dialog.Field(kIdPercentField)->setText(QStringLiteral("90"));
    dialog.Field(c.field)->setText(QString::fromUtf8(c.text));
    dialog.Button(kIdOk)->click();
    FinishClosing();
    ASSERT_FALSE(printDialog.isNull()) << c.text;
    EXPECT_TRUE(dialog.isVisible()) << c.text;
    EXPECT_FALSE(dialog.Message().isEmpty()) << c.text;
    // The selection equals the full text, meaning the whole bad entry is selected for retyping.
    EXPECT_EQ(dialog.Field(c.field)->selectedText(), dialog.Field(c.field)->text()) << c.text;
    EXPECT_EQ(print, kSavedPrint) << c.text;
    EXPECT_EQ(test::ReadText(store.Path()), before) << c.text;
  }
  // Typing clears the refusal; a good number then goes through.
  QLineEdit* percent = dialog.Field(kIdPercentField);
  // The percent field is edited with focus, select-all and insert, as typing would do, and events
  // are processed before the message is checked.
  percent->setFocus();
  percent->selectAll();
  percent->insert(QStringLiteral("100"));
  QApplication::processEvents();
  dialog.Field(kIdCountField)->setText(QStringLiteral("10"));
  EXPECT_TRUE(dialog.Message().isEmpty());
  dialog.Button(kIdOk)->click();
  FinishClosing();
  EXPECT_TRUE(printDialog.isNull());
  EXPECT_EQ(print.percentLimit, 100);
  // The FileInTree click made before all the refusals survives them and is stored by the accepted
  // Ok.
  EXPECT_EQ(print.flags, kSavedPrint.flags | kFileInTree);
}

// The defaults start with Count and Top. Choosing All and Percent must swap each radio pair, and
// unchecking ShowLargeTree must clear its bit: kShowAll set, kLimitByCount and kShowLargeTree
// cleared.
TEST_F(OptionsDialogTest, PrintRadioPairsSetTheirBits) {
  print = kDefaultPrintSettings;  // Count and Top
  PrintOptionsDialog& dialog = OpenPrint();
  dialog.Button(kIdAll)->click();
  EXPECT_EQ(Checked(dialog, {kIdTop, kIdAll}), std::vector<int>{kIdAll});
  dialog.Button(kIdPercent)->click();
  EXPECT_EQ(Checked(dialog, {kIdCount, kIdPercent}), std::vector<int>{kIdPercent});
  dialog.Button(kIdShowLargeTree)->click();
  dialog.Button(kIdOk)->click();
  EXPECT_EQ(print.flags, (kDefaultPrintSettings.flags | kShowAll) & ~(kLimitByCount | kShowLargeTree));
}

TEST_F(OptionsDialogTest, PrintCancelResetAndDefaults) {
  const std::string before = FileText();
  {  // Cancel after several changes writes nothing.
    PrintOptionsDialog& dialog = OpenPrint();
    dialog.Button(kIdShowLargeTree)->click();
    dialog.Button(kIdCount)->click();
    dialog.Field(kIdCountField)->setText(QStringLiteral("3"));
    dialog.Button(kIdCancel)->click();
    FinishClosing();
    EXPECT_TRUE(printDialog.isNull());
    EXPECT_EQ(print, kSavedPrint);
    EXPECT_EQ(FileText(), before);
  }
  {  // Reset brings back the opening values, numbers included.
    PrintOptionsDialog& dialog = OpenPrint();
    dialog.Button(kIdTop)->click();
    dialog.Field(kIdPercentField)->setText(QStringLiteral("12"));
    dialog.Button(kIdReset)->click();
    EXPECT_EQ(dialog.Field(kIdPercentField)->text(), QStringLiteral("50"));
    // `print` and the file are checked without FinishClosing, so Ok is expected to store its
    // values at once.
    dialog.Button(kIdOk)->click();
    EXPECT_EQ(print, kSavedPrint);
    EXPECT_EQ(FileText(), before);
  }
  {  // Defaults: the first-run section, the bits without controls included.
    // As with labels, a separate first-run file gives the reference [Print] section. Defaults must
    // also restore flag bits that no control shows.
    ProfileStore firstRun(tree.Abs("first/sorvane.ini"));
    ASSERT_TRUE(WritePrintSettings(firstRun, kDefaultPrintSettings));
    PrintOptionsDialog& dialog = OpenPrint();
    dialog.Button(kIdDefaults)->click();
    EXPECT_EQ(Checked(dialog, {kIdShowLargeTree, kIdFileInTree, kIdCount, kIdPercent, kIdTop, kIdAll}),
              (std::vector<int>{kIdShowLargeTree, kIdFileInTree, kIdCount, kIdTop}));
    dialog.Button(kIdOk)->click();
    EXPECT_EQ(print, kDefaultPrintSettings);
    EXPECT_EQ(Section(FileText(), "Print"), Section(test::ReadText(firstRun.Path()), "Print"));
  }
}

}  // namespace
}  // namespace sorvane
