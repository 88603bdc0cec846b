// Window-position memory on two monitors (800x600 at the origin, 1024x768
// to its right): default centring, save and reopen without creep, a second
// copy of the program sharing the positions file, damaged and stale files,
// the old "Forms" folder, handler chaining, and the maximise helper.
#include "services/gui/form_saver.h"
#include "services/gui/sdi_child_maximize_helper.h"
#include "tests/support/qt/qt_print.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"
#include "services/core/app_data_folder.h"
#include "services/gui/work_area.h"

// Rectangles as (left, top) width x height in failure messages.
static void PrintTo(const QRect& r, std::ostream* os) {
  *os << '(' << r.left() << ", " << r.top() << ") " << r.width() << 'x' << r.height();
}

namespace tabulon::services {
namespace {

using vcl::TForm;
using vcl::TWindowState;

// The child process of the two-process tests learns through these where
// the parent keeps its settings and what to do.
constexpr char kChildConfigVar[] = "TABULON_FORM_SAVER_CHILD_CONFIG";
constexpr char kChildFormVar[] = "TABULON_FORM_SAVER_CHILD_FORM";

// Runs the event loop several times because handling one event, such as a show or a resize, can
// post further ones.
void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Gives a test an empty start. The shared ini object is closed before its file is removed, so old
// sections are not carried on from it. The old folder has to go as well, because a new positions
// file is filled from it.
void ForgetPositions() {
  CloseFormsIni();
  QFile::remove(FormsIniFileName());
  QDir(GetAppDataFolder() + QStringLiteral("Forms")).removeRecursively();
}

void WriteFile(const QString& name, const QByteArray& bytes) {
  // The settings folder may not exist yet, and opening a file does not create its folder.
  QDir().mkpath(QFileInfo(name).absolutePath());
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Reads through an ini object of its own and so sees what has reached the disk, not what the
// shared object holds. The default -12345 tells a missing key from a stored 0.
int SavedValue(const QString& section, const QString& key) {
  return vcl::TIniFile(FormsIniFileName()).ReadInteger(section, key, -12345);
}

// Looks through the components the form owns, since a helper is attached to its form that way.
int HelperCount(const TForm* form) {
  int count = 0;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    if (dynamic_cast<const TSDIChildMaximizeHelper*>(form->Components(i)) != nullptr) ++count;
  }
  return count;
}

// Owns the forms of a test. The vector holds pointers, so a TForm* returned by MakeForm stays
// valid when the vector grows, until Close or TearDown destroys that form.
class FormSaverTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetPositions(); }
  void TearDown() override {
    // Cleared first so that the main form pointer does not outlive its form. The forms then go
    // from newest to oldest, and the positions file is closed last because their savers may still
    // write to it.
    vcl::SetMainForm(nullptr);
    while (!forms_.empty()) {
      forms_.back().reset();
      forms_.pop_back();
    }
    Settle();
    CloseFormsIni();
  }

  // A window with `name` and the client rectangle `bounds`, not shown.
  TForm* MakeForm(const QString& name, const QRect& bounds) {
    forms_.push_back(std::make_unique<TForm>(nullptr));
    TForm* form = forms_.back().get();
    // The name matters: the saver uses it as the section name in the positions file.
    form->SetName(name);
    form->SetNormalBounds(bounds);
    return form;
  }

  TForm* MakeMainForm(const QRect& bounds) {
    TForm* main = MakeForm(QStringLiteral("MainForm"), bounds);
    // Shown and settled before it becomes the main form, so the work area is worked out from where
    // the window really stands.
    main->show();
    Settle();
    vcl::SetMainForm(main);
    return main;
  }

  // A form with a saver, shown: the saver restores it on this first show.
  TForm* OpenWithSaver(const QString& name, const QRect& designed) {
    TForm* form = MakeForm(name, designed);
    // The form owns the saver and frees it, so the bare new is not a leak. It must exist before
    // show(), because the restore hangs on the form's show handler.
    new TzkFormSaver(form);
    form->show();
    Settle();
    return form;
  }

  // Destroys the form; its saver saves it.
  void Close(TForm* form) {
    for (auto it = forms_.begin(); it != forms_.end(); ++it) {
      if (it->get() == form) {
        // Erasing destroys the form, which makes its saver write the position. The caller's
        // pointer is dead afterwards and has to be set anew before use.
        forms_.erase(it);
        break;
      }
    }
    Settle();
  }

  std::vector<std::unique_ptr<TForm>> forms_;
};

TEST_F(FormSaverTest, FormWithoutSectionOpensCentredInTheWorkArea) {
  // The left edge at 900 lies past 800, which puts the main form on the right monitor.
  MakeMainForm(QRect(900, 50, 600, 100));
  const QRect area = GetMainFormWorkArea();
  ASSERT_EQ(area, QRect(800, 0, 1024, 768)) << "the main form stands on the right monitor";
  TForm* form = OpenWithSaver(QStringLiteral("Editor"), QRect(10, 10, 400, 300));
  // The designed size is kept and the designed corner ignored: 800 + 312 = 1112 across and 234
  // down.
  EXPECT_EQ(form->BoundsRect(), QRect(800 + (1024 - 400) / 2, (768 - 300) / 2, 400, 300));
}

TEST_F(FormSaverTest, MovedFormReopensWhereItWasLeftWithoutCreeping) {
  MakeMainForm(QRect(0, 0, 800, 100));
  TForm* form = OpenWithSaver(QStringLiteral("Editor"), QRect(10, 10, 400, 300));
  // Both corner and size differ from the designed rectangle, so a restore that misses either of
  // them is noticed.
  form->SetBoundsRect(QRect(300, 200, 420, 310));
  Settle();
  Close(form);
  // The file carries the program's name in front, here that of the test program.
  EXPECT_EQ(FormsIniFileName(), GetAppDataFolder() + QStringLiteral("services_gui_tests.Forms.ini"));
  EXPECT_EQ(SavedValue(QStringLiteral("Editor"), QStringLiteral("Left")), 300);
  EXPECT_EQ(SavedValue(QStringLiteral("Editor"), QStringLiteral("Top")), 200);
  // Each reopen and close must give back the same client rectangle: a
  // frame position stored or applied shifts it by the frame's margins.
  for (int cycle = 0; cycle < 3; ++cycle) {
    // The designed rectangle is passed again on each reopen; if nothing were restored, the form
    // would not stand at (300, 200).
    form = OpenWithSaver(QStringLiteral("Editor"), QRect(10, 10, 400, 300));
    EXPECT_EQ(form->BoundsRect(), QRect(300, 200, 420, 310)) << "cycle " << cycle;
    Close(form);
  }
}

TEST_F(FormSaverTest, AdvNamesKeepSeparateSections) {
  TForm* form = MakeForm(QStringLiteral("Grid"), QRect(100, 100, 300, 200));
  form->show();
  Settle();
  // No saver component is placed on this form; the two functions are called directly. The section
  // name is the form's name, an underscore and the given addition, so the two saves do not
  // overwrite each other.
  SaveFormPosition(form, QStringLiteral("A"));
  form->SetBoundsRect(QRect(400, 150, 250, 180));
  Settle();
  SaveFormPosition(form, QStringLiteral("B"));
  EXPECT_EQ(SavedValue(QStringLiteral("Grid_A"), QStringLiteral("Left")), 100);
  EXPECT_EQ(SavedValue(QStringLiteral("Grid_B"), QStringLiteral("Left")), 400);
  EXPECT_FALSE(vcl::TIniFile(FormsIniFileName()).SectionExists(QStringLiteral("Grid")));

  // The form stands at B's place now, so restoring A has to move it back and restoring B has to
  // move it once more.
  RestoreFormPosition(form, {.adv_name = QStringLiteral("A")});
  EXPECT_EQ(form->BoundsRect(), QRect(100, 100, 300, 200));
  RestoreFormPosition(form, {.adv_name = QStringLiteral("B")});
  EXPECT_EQ(form->BoundsRect(), QRect(400, 150, 250, 180));
}

TEST_F(FormSaverTest, MaximisedFormReopensMaximisedWithItsNormalRectangle) {
  TForm* form = OpenWithSaver(QStringLiteral("Viewer"), QRect(120, 80, 300, 200));
  form->SetBoundsRect(QRect(150, 90, 320, 210));
  Settle();
  // The form is maximised after it was moved, so the saver has to store the rectangle from before,
  // not the one that fills the monitor.
  form->SetWindowState(TWindowState::wsMaximized);
  Settle();
  Close(form);
  // The state is stored as a number: 0 normal, 1 minimised, 2 maximised.
  EXPECT_EQ(SavedValue(QStringLiteral("Viewer"), QStringLiteral("WindowState")), 2);
  EXPECT_EQ(SavedValue(QStringLiteral("Viewer"), QStringLiteral("Left")), 150);

  form = OpenWithSaver(QStringLiteral("Viewer"), QRect(10, 10, 100, 100));
  EXPECT_EQ(form->WindowState(), TWindowState::wsMaximized);
  EXPECT_EQ(form->NormalBounds(), QRect(150, 90, 320, 210));
  // Leaving the maximised state must lead back to the stored rectangle and not to the designed
  // 100x100.
  form->SetWindowState(TWindowState::wsNormal);
  Settle();
  EXPECT_EQ(form->BoundsRect(), QRect(150, 90, 320, 210));
}

// What a section (or the whole file) holds, and where a hidden form
// designed at (10, 10, 400, 300) is put by its saver's restore: hidden, so
// that the rectangle seen is the one restored, not where the window system
// would move a window whose frame leaves the screen.
struct StoredCase {
  const char* name;
  QByteArray file;
  QRect expected;
  TWindowState state;
};

TEST_F(FormSaverTest, StoredValuesAreCheckedBeforeUse) {
  const QRect designed(10, 10, 400, 300);
  // No main form is set in this test, and the centre is taken on the left monitor: the corner is
  // (200, 150).
  const QRect centred((800 - 400) / 2, (600 - 300) / 2, 400, 300);
  // The fallback depends on what is wrong. No usable section centres the form. A rectangle off the
  // monitors keeps the designed one: 1700 + 300 = 2000 is past 1824, where the right monitor ends.
  // A single unreadable or missing value is replaced alone, so Left=50 is used beside the centred
  // top of 150. The junk is given with its length because it contains zero bytes.
  const std::vector<StoredCase> cases = {
      {"minimised reopens normal", "[Box]\r\nTop=40\r\nLeft=50\r\nWidth=300\r\nHeight=200\r\nWindowState=1\r\n",
       QRect(50, 40, 300, 200), TWindowState::wsNormal},
      {"negative corner becomes 0", "[Box]\r\nTop=-30\r\nLeft=-70\r\nWidth=300\r\nHeight=200\r\nWindowState=0\r\n",
       QRect(0, 0, 300, 200), TWindowState::wsNormal},
      {"monitor gone", "[Box]\r\nTop=100\r\nLeft=5000\r\nWidth=300\r\nHeight=200\r\nWindowState=0\r\n", designed,
       TWindowState::wsNormal},
      {"right edge past the monitors", "[Box]\r\nTop=100\r\nLeft=1700\r\nWidth=300\r\nHeight=200\r\n", designed,
       TWindowState::wsNormal},
      {"unreadable top", "[Box]\r\nTop=abc\r\nLeft=50\r\n", QRect(50, centred.top(), 400, 300), TWindowState::wsNormal},
      {"unknown state", "[Box]\r\nTop=40\r\nLeft=50\r\nWindowState=7\r\n", QRect(50, 40, 400, 300),
       TWindowState::wsNormal},
      {"binary junk", QByteArray("\x00\x01\xff[\x02Box\r\n\x00Top=\xfe", 16), centred, TWindowState::wsNormal},
      {"other forms only", "[Other]\r\nTop=40\r\nLeft=50\r\n", centred, TWindowState::wsNormal},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Closes the shared ini object too, so the restore reads the file written on the next line and
    // not the previous case's.
    ForgetPositions();
    WriteFile(FormsIniFileName(), c.file);
    TForm* form = MakeForm(QStringLiteral("Box"), designed);
    (new TzkFormSaver(form))->Restore();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->NormalBounds(), c.expected);
    EXPECT_EQ(form->WindowState(), c.state);
    // Destroyed before the next case starts, so anything its saver writes is removed by
    // ForgetPositions and does not mix with the new file.
    forms_.pop_back();
    Settle();
  }
}

TEST_F(FormSaverTest, OldFormsFolderMovesIntoANewPositionsFile) {
  const QString old = GetAppDataFolder() + QStringLiteral("Forms/");
  // The three files cover the name rule: with .ini and without an extension are taken, .txt is
  // passed over. The section is named after the file without .ini.
  WriteFile(old + QStringLiteral("dlg.ini"), "[common]\r\nTop=10\r\n");
  WriteFile(old + QStringLiteral("plain"), "[common]\r\nLeft=7\r\nWidth=99\r\nWindowState=2\r\n");
  WriteFile(old + QStringLiteral("notes.txt"), "[common]\r\nTop=1\r\n");
  // SetUp has removed the positions file, so this open creates it and brings in the old folder.
  ASSERT_NE(OpenFormsIni(), nullptr);

  struct Expected {
    const char* section;
    int top, left, width, height, state;
  };
  // Keys absent from the old file are written as 0. A key left out would read as -12345 through
  // SavedValue, so dlg shows that its four missing values were really stored.
  for (const Expected& e : {Expected{"dlg", 10, 0, 0, 0, 0}, Expected{"plain", 0, 7, 99, 0, 2}}) {
    SCOPED_TRACE(e.section);
    const QString section = QString::fromLatin1(e.section);
    EXPECT_EQ(SavedValue(section, QStringLiteral("Top")), e.top);
    EXPECT_EQ(SavedValue(section, QStringLiteral("Left")), e.left);
    EXPECT_EQ(SavedValue(section, QStringLiteral("Width")), e.width);
    EXPECT_EQ(SavedValue(section, QStringLiteral("Height")), e.height);
    EXPECT_EQ(SavedValue(section, QStringLiteral("WindowState")), e.state);
  }
  EXPECT_FALSE(vcl::TIniFile(FormsIniFileName()).SectionExists(QStringLiteral("notes")));
  EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("dlg.ini"))) << "the old files stay";

  // An existing positions file is never filled from the old folder again.
  CloseFormsIni();
  // The old folder still holds dlg.ini, so a second import would bring the dlg section back. A
  // positions file that already exists must prevent that.
  WriteFile(FormsIniFileName(), "[kept]\r\nTop=3\r\n");
  ASSERT_NE(OpenFormsIni(), nullptr);
  EXPECT_FALSE(OpenFormsIni()->SectionExists(QStringLiteral("dlg")));
}

TEST_F(FormSaverTest, OwnerMustBeAForm) {
  // A component that can own others but is not a form, to show that the check is on the kind of
  // owner and not just on null.
  vcl::TDataModule module(nullptr);
  struct OwnerCase {
    const char* name;
    vcl::TComponent* owner;
  };
  for (const OwnerCase& c : {OwnerCase{"none", nullptr}, OwnerCase{"data module", &module}}) {
    SCOPED_TRACE(c.name);
    try {
      TzkFormSaver saver(c.owner);
      // Reached if the constructor does not throw; without this line a missing exception would
      // pass unnoticed.
      ADD_FAILURE() << "the saver accepted the owner";
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Родителем для TzkFormSaver должен быть объект класса TForm"));
    }
    try {
      TSDIChildMaximizeHelper helper(c.owner);
      ADD_FAILURE() << "the helper accepted the owner";
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Родителем для TSDIChildMaximizeHelper должен быть объект класса TForm"));
    }
  }
  // A refused saver or helper must not stay behind in the owner's component list.
  EXPECT_EQ(module.ComponentCount(), 0);
}

TEST_F(FormSaverTest, HandlersChainAndGoBackOnlyWhenStillOwn) {
  TForm* form = MakeForm(QStringLiteral("Chain"), QRect(50, 50, 200, 150));
  int shows = 0;
  int destroys = 0;
  // The tags serve by their addresses: Data tells who installed a handler, and the value 0 plays
  // no part.
  const int previous_tag = 0;
  form->OnShow = vcl::TNotifyEvent{[&shows](vcl::TComponent*) { ++shows; }, &previous_tag};
  form->OnDestroy = vcl::TNotifyEvent{[&destroys](vcl::TComponent*) { ++destroys; }, &previous_tag};

  auto* saver = new TzkFormSaver(form);
  // The saver has put itself in both events and keeps the earlier handlers to call them in turn.
  EXPECT_EQ(form->OnShow.Data, saver);
  EXPECT_EQ(form->OnDestroy.Data, saver);
  form->show();
  Settle();
  EXPECT_EQ(shows, 1) << "the previous show handler runs after the restore";
  EXPECT_TRUE(saver->IsRestored());

  // Someone chains in after the saver: freeing the saver leaves that one.
  const int later_tag = 0;
  form->OnShow = vcl::TNotifyEvent{[](vcl::TComponent*) {}, &later_tag};
  // The saver compares Data before it gives a handler back. OnShow now belongs to later_tag and is
  // left alone, while OnDestroy is still the saver's and returns to previous_tag.
  delete saver;
  EXPECT_EQ(form->OnShow.Data, &later_tag);
  EXPECT_EQ(form->OnDestroy.Data, &previous_tag);

  // A saver on a form that is destroyed saves, then calls the previous
  // destroy handler.
  new TzkFormSaver(form);
  // Closed here and not left to TearDown, because the destroy handler writes to a local of this
  // test.
  Close(form);
  // Exactly one call: the freed saver has left no second link in the chain.
  EXPECT_EQ(destroys, 1);
  EXPECT_EQ(SavedValue(QStringLiteral("Chain"), QStringLiteral("Width")), 200);
}

TEST_F(FormSaverTest, SaverReadWithItsFormInstallsWhenLoadingEnds) {
  TForm* main = MakeForm(QStringLiteral("Frame"), QRect(0, 0, 800, 600));
  main->SetFormStyle(vcl::TFormStyle::fsMDIForm);
  main->show();
  Settle();
  vcl::SetMainForm(main);

  TForm* form = MakeForm(QStringLiteral("Child"), QRect(0, 0, 200, 100));
  // Imitates a form being read from its description: the saver is created while its properties are
  // still to be set.
  form->BeginLoading();
  auto* saver = new TzkFormSaver(form);
  // Set after the constructor but before EndLoading. A saver that installed itself in the
  // constructor would miss this value.
  saver->CheckMDI = true;
  EXPECT_EQ(form->OnShow.Data, nullptr) << "nothing installed while loading";
  form->EndLoading();
  EXPECT_EQ(form->OnShow.Data, saver);
  // CheckMDI together with a main form of the MDI frame style turns this form into an MDI child
  // when loading ends.
  EXPECT_EQ(form->FormStyle(), vcl::TFormStyle::fsMDIChild);
  EXPECT_EQ(HelperCount(form), 0) << "no maximise helper under an MDI frame";
}

TEST_F(FormSaverTest, MDIChildWithoutSectionIsCentredInTheClientArea) {
  TForm* main = MakeForm(QStringLiteral("Frame"), QRect(100, 50, 700, 500));
  // The frame stands away from the screen's corner, so a position worked out in screen coordinates
  // would differ from one inside the client area.
  main->SetFormStyle(vcl::TFormStyle::fsMDIForm);
  main->show();
  Settle();
  vcl::SetMainForm(main);
  TForm* form = MakeForm(QStringLiteral("Child"), QRect(0, 0, 200, 100));
  form->SetFormStyle(vcl::TFormStyle::fsMDIChild);
  auto* saver = new TzkFormSaver(form);
  saver->DefaultSize = true;
  form->show();
  Settle();
  const QSize client = main->MDIClient()->viewport()->size();
  // The size is read back from the form, since DefaultSize leaves it to the window system; the
  // test checks the centring for whatever size results.
  const QRect bounds = form->BoundsRect();
  EXPECT_EQ(bounds.topLeft(), QPoint((client.width() - bounds.width()) / 2, (client.height() - bounds.height()) / 2));
}

TEST_F(FormSaverTest, TemporarySaversAttachOneMaximiseHelper) {
  MakeMainForm(QRect(0, 0, 800, 100));
  TForm* form = MakeForm(QStringLiteral("Often"), QRect(50, 200, 300, 200));
  form->show();
  Settle();
  // Both functions work without a lasting saver on the form. The helper does stay with the form,
  // so repeated calls have to find the one already there and not add another.
  for (int i = 0; i < 4; ++i) {
    SaveFormPosition(form);
    RestoreFormPosition(form);
  }
  EXPECT_EQ(HelperCount(form), 1);
  EXPECT_EQ(form->OnShow.Data, nullptr) << "temporary savers leave no handler behind";
  EXPECT_EQ(form->BoundsRect(), QRect(50, 200, 300, 200));
}

// A main window 120 pixels high: at the top of the left monitor it pushes a
// maximised secondary form below it; at the bottom it does not.
TEST_F(FormSaverTest, MaximiseHelperKeepsTheMainStripVisible) {
  struct HelperCase {
    const char* name;
    QRect main;
    bool moved;
  };
  const std::vector<HelperCase> cases = {
      {"strip at the top", QRect(0, 0, 800, 120), true},
      {"strip at the bottom", QRect(0, 480, 800, 120), false},
  };
  for (const HelperCase& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetPositions();
    TForm* main = MakeMainForm(c.main);
    // Both main forms stand on the left monitor, so the work area is the same and the cases differ
    // in the strip's place alone.
    ASSERT_EQ(GetMainFormWorkArea(), QRect(0, 0, 800, 600));
    TForm* form = MakeForm(QStringLiteral("Second"), QRect(100, 200, 300, 200));
    new TzkFormSaver(form);
    form->show();
    Settle();
    // Taken before maximising, as the reference for the normal rectangle that has to survive the
    // helper's move.
    const QRect normal = form->BoundsRect();
    form->SetWindowState(TWindowState::wsMaximized);
    Settle();
    EXPECT_EQ(form->WindowState(), TWindowState::wsMaximized);
    EXPECT_EQ(form->NormalBounds(), normal);
    const QRect bounds = form->BoundsRect();
    // QRect::bottom() is the last row inside, so one is added to get the first free row: for the
    // strip at the top, 119 + 1 = 120. The maximised form then has 600 - 120 = 480 rows.
    const int strip_bottom = main->BoundsRect().bottom() + 1;
    if (c.moved) {
      EXPECT_EQ(bounds.top(), strip_bottom);
      EXPECT_EQ(bounds.height(), 600 - strip_bottom);
    } else {
      // Not moved: the form begins above row 120 and is higher than 480, so it covers more than
      // the moved one would.
      EXPECT_LT(bounds.top(), 120);
      EXPECT_GT(bounds.height(), 480);
    }
    // Saved as maximised with the normal rectangle, not the moved one.
    SaveFormPosition(form);
    EXPECT_EQ(SavedValue(QStringLiteral("Second"), QStringLiteral("WindowState")), 2);
    EXPECT_EQ(SavedValue(QStringLiteral("Second"), QStringLiteral("Top")), normal.top());
    EXPECT_EQ(SavedValue(QStringLiteral("Second"), QStringLiteral("Height")), normal.height());
    // The main form pointer is cleared before the forms are destroyed, since the next case creates
    // a main form of its own.
    vcl::SetMainForm(nullptr);
    forms_.clear();
    Settle();
  }
}

// ---- Two copies of the program

// Runs this test program again as a second copy of the program: it uses
// the same settings folder and runs one of the child tests below.
void RunSecondCopy(const char* test, const QString& form_name) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child puts this folder in its own XDG_CONFIG_HOME, which makes both processes work on the
  // same positions file.
  env.insert(QString::fromLatin1(kChildConfigVar), UserAppDataFolder());
  env.insert(QString::fromLatin1(kChildFormVar), form_name);
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The child tests are named DISABLED_ to keep them out of a normal run, so the flag is needed
  // besides the filter that picks one of them.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=FormSaverSecondCopy.") + QString::fromLatin1(test)});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // The exit code is 0 as well when the filter matches no test, so the output has to show that one
  // test really ran.
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST_F(FormSaverTest, SecondCopyFindsTheFormWhereTheFirstLeftIt) {
  // Returns after the child has exited, so its save is complete before this copy first opens the
  // form.
  RunSecondCopy("DISABLED_MoveAndClose", QStringLiteral("Shared"));
  TForm* form = OpenWithSaver(QStringLiteral("Shared"), QRect(10, 10, 400, 300));
  EXPECT_EQ(form->BoundsRect(), QRect(300, 200, 400, 300));
}

TEST_F(FormSaverTest, CopiesSavingDifferentFormsKeepBothSections) {
  // This copy reads the file first, the other one then saves its form, and
  // this copy saves last: both forms must stay in the file.
  TForm* form = OpenWithSaver(QStringLiteral("Mine"), QRect(40, 60, 300, 200));
  RunSecondCopy("DISABLED_MoveAndClose", QStringLiteral("Theirs"));
  // The last save comes from the copy that read the file before "Theirs" existed. Writing back its
  // early view of the whole file would drop that section.
  Close(form);
  EXPECT_EQ(SavedValue(QStringLiteral("Theirs"), QStringLiteral("Left")), 300);
  EXPECT_EQ(SavedValue(QStringLiteral("Mine"), QStringLiteral("Width")), 300);
  // A new process also checks that the other form's section can still be restored, not just that
  // one key is left.
  RunSecondCopy("DISABLED_ReopenAtSavedPlace", QStringLiteral("Theirs"));
}

// Child tests: run only by RunSecondCopy, in a process of their own.
class FormSaverSecondCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    const QByteArray config = qgetenv(kChildConfigVar);
    // A failed ASSERT in SetUp skips the test body, so a run by hand without the variable does not
    // touch the settings.
    ASSERT_FALSE(config.isEmpty()) << "run only as the second copy";
    // Set before the test body makes its first call that needs the settings folder.
    qputenv("XDG_CONFIG_HOME", config);
    form_name_ = qEnvironmentVariable(kChildFormVar);
  }
  QString form_name_;
};

TEST_F(FormSaverSecondCopy, DISABLED_MoveAndClose) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetName(form_name_);
  form->SetNormalBounds(QRect(10, 10, 400, 300));
  // This fixture does not use the helpers of FormSaverTest, so the steps are written out: saver
  // before show, then the move.
  new TzkFormSaver(form.get());
  form->show();
  Settle();
  form->SetBoundsRect(QRect(300, 200, 400, 300));
  Settle();
  // Destroyed inside the test so that the position is written before the process ends.
  form.reset();
}

TEST_F(FormSaverSecondCopy, DISABLED_ReopenAtSavedPlace) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetName(form_name_);
  // The designed rectangle differs from the saved one in corner and size, so the expected result
  // can come from the file alone.
  form->SetNormalBounds(QRect(10, 10, 100, 100));
  new TzkFormSaver(form.get());
  form->show();
  Settle();
  EXPECT_EQ(form->BoundsRect(), QRect(300, 200, 400, 300));
}

}  // namespace
}  // namespace tabulon::services
