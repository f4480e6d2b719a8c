// The dialog driven through real widgets and real message boxes (offscreen in CI).
#include <sys/resource.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <functional>

#include "converterapp.h"
#include "converterdlg.h"
#include "fixtures.h"

using varnolt::app::CConverterApp;
using varnolt::app::CConverterDlg;
using varnolt::testing::AnalysisFileBuilder;
using varnolt::testing::ScratchFolder;
using varnolt::testing::WriteFile;

namespace {

// The language of this run: ctest runs the program in a Japanese locale and in the C one.
bool Japanese() { return QLocale().language() == QLocale::Japanese; }

// The text the dialog shows in this run's language.
QString Say(const char* japanese, const char* english) { return QString::fromUtf8(Japanese() ? japanese : english); }

// A snapshot of one message box, taken before it is answered, so the test can check it after the
// box is gone.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QList<QAbstractButton*>::size_type buttonCount;
};

// Acts once on each modal dialog of kind Dialog that comes up while it lives, from inside that
// dialog's exec(). A modal dialog of any kind still up after kPatienceMs is rejected and counted
// in `stuck`: an action that misfires then fails the test instead of leaving exec() waiting.
template <typename Dialog>
class ModalHandler {
public:
    // The timer starts here, so the handler must be built before the action that opens the dialog.
    // It fires every 5 ms inside that dialog's exec() event loop.
    explicit ModalHandler(std::function<void(Dialog*)> act) : act_(std::move(act)) {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    // Each dialog rejected after kPatienceMs adds one; the tests read it after exec() returns and
    // expect 0.
    int stuck = 0;

private:
    // 15 s from the first stamp: about 3000 polls of 5 ms before a dialog counts as stuck.
    static constexpr qint64 kPatienceMs = 15000;
    // Kept on the dialog itself, so a new dialog at a freed one's address is still new.
    static constexpr const char* kSeenAt = "modalHandlerSeenAtMs";

    // Looks only at the active modal widget. A dialog is stamped at first sight and acted on once
    // if it is of kind Dialog. Any dialog whose stamp is older than kPatienceMs is rejected,
    // whatever its kind.
    void Poll() {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A hidden modal, no modal, or a modal widget that is not a QDialog is neither stamped nor
        // timed.
        if (modal == nullptr || !modal->isVisible()) return;
        const qint64 now = clock_.elapsed();
        const QVariant seenAt = modal->property(kSeenAt);
        // Stamping before queueing the action keeps the next poll from queueing it a second time.
        if (!seenAt.isValid()) {
            modal->setProperty(kSeenAt, now);
            if (QPointer<Dialog> dialog = qobject_cast<Dialog*>(modal)) {
                // Queued, not run here: Qt does not re-enter a timer's slot, so an action that opens
                // a nested modal window would stop this watch until that window closed.
                const auto act = [this, dialog] {
                    // The dialog may have closed and been deleted before the queued call runs; the
                    // QPointer is null then and nothing is done.
                    if (dialog) act_(dialog);
                };
                // The context object is timer_, so a call still pending when the handler is
                // destroyed is dropped and never touches `this`.
                QMetaObject::invokeMethod(&timer_, act, Qt::QueuedConnection);
            }
        } else if (now - seenAt.toLongLong() > kPatienceMs) {
            ++stuck;
            // Rejecting ends that dialog's exec(), so the test goes on to its failing check
            // instead of hanging.
            modal->reject();
        }
    }

    std::function<void(Dialog*)> act_;
    QElapsedTimer clock_;
    // Declared last so it is destroyed first: no poll or queued call can reach act_ or clock_ once
    // they are gone.
    QTimer timer_;
};

// Answers every message box that opens while it lives with OK, noting what it showed.
class MessageBoxAnswerer {
public:
    // Boxes are kept in the order they were answered. The tests wait on its size with
    // QTRY_COMPARE, which runs the event loop so the timer can fire.
    std::vector<SeenBox> seen;
    int stuck() const { return handler_.stuck; }

private:
    // seen is declared before handler_, so it exists before any box can be recorded.
    ModalHandler<QMessageBox> handler_{[this](QMessageBox* box) {
        // Recorded before the click, because clicking OK closes the box.
        seen.push_back({box->windowTitle(), box->text(), box->icon(), box->buttons().size()});
        // A box without an OK button is not clicked; it stays up until the handler rejects it and
        // counts it as stuck.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    }};
};

// A missing control ends the whole run with qFatal rather than failing one test, so a renamed
// control shows at once.
template <typename Widget>
Widget* Control(const CConverterDlg& dialog, const char* name) {
    auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
}

}  // namespace

// Each slot gets a fresh dialog from init, and cleanup destroys it, so no test sees another's
// state. qApp is the CConverterApp built in main.
class ConverterDlgTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CConverterDlg> dialog_;

    // Replacing dialog_ destroys any earlier dialog. The window must be active for key clicks and
    // focus checks to reach it. A failing QVERIFY here returns from Show only, though the failure
    // is still recorded.
    void Show() {
        dialog_ = std::make_unique<CConverterDlg>();
        dialog_->show();
        QApplication::setActiveWindow(dialog_.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    }
    // The application's focus widget is where key events go, which is what the Tab and arrow
    // checks need.
    QWidget* Focus() const { return QApplication::focusWidget(); }
    void SetPath(const std::string& path) {
        Control<QLineEdit>(*dialog_, "IDC_DAT_PATH")->setText(QString::fromStdString(path));
    }
    // A real mouse click, so the button's clicked signal runs as it does for the user.
    void ClickConvert() { QTest::mouseClick(Control<QPushButton>(*dialog_, "IDC_CONVERT"), Qt::LeftButton); }

private slots:
    void init() { Show(); }
    void cleanup() { dialog_.reset(); }

    void startsWithTheDefaults() {
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("Varnolt"));
        QCOMPARE(Control<QLineEdit>(*dialog_, "IDC_DAT_PATH")->text(), QString());
        QCOMPARE(Focus(), Control<QLineEdit>(*dialog_, "IDC_DAT_PATH"));
        QCOMPARE(Control<QLineEdit>(*dialog_, "IDC_VOLUME")->text(), QStringLiteral("100"));
        const varnolt::ConversionInputs inputs = dialog_->conversionInputs();
        // Exactly one unit and one channel count are chosen at the start: 1/30 s and 4 ch.
        QVERIFY(!inputs.unit15Selected && !inputs.unit20Selected && inputs.unit30Selected && !inputs.unit60Selected);
        QVERIFY(inputs.ch4Selected && !inputs.ch5Selected);
        // CH3 is read from its own radio button; the inputs checked above name only 4 and 5 ch.
        QVERIFY(!Control<QRadioButton>(*dialog_, "IDC_CH3")->isChecked());
        QCOMPARE(dialog_->pos(), QPoint(0, 0));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(dialog_->minimumSize(), dialog_->maximumSize());
        const Qt::WindowFlags flags = dialog_->windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint) && !(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        for (const int size : {16, 32, 48}) QVERIFY(dialog_->windowIcon().availableSizes().contains(QSize(size, size)));
        // With no default button, Return in a field cannot press a button by default.
        for (QPushButton* button : dialog_->findChildren<QPushButton*>()) QVERIFY(!button->isDefault());
    }

    // Each control's class, text and place in dialog units are checked through the dialog's
    // dialogUnitsToPixels. The last check then pins that conversion against a hand calculation.
    void hasEveryControlWithItsTextAndPlace() {
        struct Expected {
            const char* name;
            const char* kind;
            QString text;
            QRect dialogUnits;
        } controls[] = {
            {"IDC_DAT_PATH", "QLineEdit", "", {20, 25, 180, 20}},
            {"IDC_BROWSE", "QPushButton", Say("参照", "Browse"), {220, 25, 40, 20}},
            {"IDC_STATIC_DAT", "QLabel", Say("DATファイル", "DAT file"), {20, 15, 65, 8}},
            {"IDC_CONVERT", "QPushButton", Say("変換", "Convert"), {20, 100, 40, 35}},
            {"IDC_EXIT", "QPushButton", Say("終了", "Exit"), {220, 100, 40, 35}},
            {"IDC_VOLUME", "QLineEdit", "100", {20, 65, 40, 20}},
            {"IDC_STATIC_VOLUME", "QLabel", Say("音量(%)", "Volume (%)"), {20, 55, 40, 8}},
            {"IDC_STATIC_UNIT", "QGroupBox", Say("発音単位", "Unit"), {80, 70, 48, 68}},
            {"IDC_UNIT_15", "QRadioButton", Say("1/15秒", "1/15 s"), {85, 81, 35, 10}},
            {"IDC_UNIT_20", "QRadioButton", Say("1/20秒", "1/20 s"), {85, 95, 35, 10}},
            {"IDC_UNIT_30", "QRadioButton", Say("1/30秒", "1/30 s"), {85, 109, 35, 10}},
            {"IDC_UNIT_60", "QRadioButton", Say("1/60秒", "1/60 s"), {85, 123, 35, 10}},
            {"IDC_STATIC_CHANNELS", "QGroupBox", Say("発音数", "Channels"), {150, 70, 48, 68}},
            {"IDC_CH3", "QRadioButton", Say("３ch", "3 ch"), {160, 85, 30, 10}},
            {"IDC_CH4", "QRadioButton", Say("４ch", "4 ch"), {160, 101, 30, 10}},
            {"IDC_CH5", "QRadioButton", Say("５ch", "5 ch"), {160, 117, 30, 10}},
        };
        // Base units from the dialog font, as the classic dialog manager takes them.
        const QFontMetrics metrics(dialog_->font());
        // This is the average letter width, rounded: if the 52 letters span 312 px, then 312 / 26
        // = 12 and (12 + 1) / 2 = 6 px.
        const int baseX =
            (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 +
             1) /
            2;
        const int baseY = metrics.height();
        // There are 4 dialog units to baseX and 8 to baseY, rounded to the nearest pixel. With
        // baseX 6 and baseY 12, the 281 × 160 dialog is (1686 + 2) / 4 = 422 by (1920 + 4) / 8 =
        // 240 px.
        QCOMPARE(dialog_->size(), QSize((281 * baseX + 2) / 4, (160 * baseY + 4) / 8));
        QCOMPARE(dialog_->font().pointSize(), 9);
        QCOMPARE(dialog_->font().families().first(), QStringLiteral("MS UI Gothic"));

        for (const Expected& control : controls) {
            QWidget* widget = Control<QWidget>(*dialog_, control.name);
            // className gives the most derived class, so a subclass of the expected widget fails
            // here.
            QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), QString::fromLatin1(control.kind));
            QString text;
            // Reads whichever text the control's kind shows; radio and push buttons are both
            // caught as QAbstractButton.
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
            if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
            if (auto* box = qobject_cast<QGroupBox*>(widget)) text = box->title();
            QCOMPARE(text, control.text);
            const QRect expected = dialog_->dialogUnitsToPixels(control.dialogUnits);
            QCOMPARE(widget->pos(), expected.topLeft());
            // Height must match exactly for every kind of control.
            QCOMPARE(widget->height(), expected.height());
            // Text controls may grow to the right so as not to clip; nothing else does.
            QVERIFY(widget->width() >= expected.width());
            // Only labels and radio buttons may be wider than their dialog units; edits, push
            // buttons and group boxes must match.
            if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QRadioButton*>(widget)) {
                QCOMPARE(widget->width(), expected.width());
            }
            // Even a widened control must end inside the dialog.
            QVERIFY(dialog_->rect().contains(widget->geometry()));
        }
        // Position and size are each converted on their own, so the right edge is not rounded from
        // x + width.
        QCOMPARE(dialog_->dialogUnitsToPixels(QRect(20, 25, 180, 20)),
                 QRect((20 * baseX + 2) / 4, (25 * baseY + 4) / 8, (180 * baseX + 2) / 4, (20 * baseY + 4) / 8));
    }

    // Focus starts on the path field. Five Tabs must bring it back to Browse, one Backtab must
    // step back, and radio buttons must not be Tab stops.
    void tabVisitsTheFiveTabStopsInTurn() {
        const char* cycle[] = {"IDC_BROWSE", "IDC_CONVERT", "IDC_EXIT", "IDC_VOLUME", "IDC_DAT_PATH", "IDC_BROWSE"};
        for (const char* name : cycle) {
            QTest::keyClick(Focus(), Qt::Key_Tab);
            QCOMPARE(Focus()->objectName(), QString::fromLatin1(name));
        }
        QTest::keyClick(Focus(), Qt::Key_Backtab);
        QCOMPARE(Focus()->objectName(), QStringLiteral("IDC_DAT_PATH"));
        for (QRadioButton* radio : dialog_->findChildren<QRadioButton*>())
            QVERIFY(!(radio->focusPolicy() & Qt::TabFocus));
    }

    // Clicking ch5 must uncheck ch4 in its own group only. Clicking the checked unit30 twice must
    // leave it checked, so a group never ends up with nothing chosen.
    void eachRadioGroupKeepsExactlyOneSelected() {
        auto* ch4 = Control<QRadioButton>(*dialog_, "IDC_CH4");
        auto* ch5 = Control<QRadioButton>(*dialog_, "IDC_CH5");
        auto* unit30 = Control<QRadioButton>(*dialog_, "IDC_UNIT_30");
        auto* unit60 = Control<QRadioButton>(*dialog_, "IDC_UNIT_60");
        QTest::mouseClick(ch5, Qt::LeftButton);
        QVERIFY(ch5->isChecked() && !ch4->isChecked());
        QVERIFY(unit30->isChecked());  // the other group is not touched
        QTest::mouseClick(unit30, Qt::LeftButton);
        QTest::mouseClick(unit30, Qt::LeftButton);
        QVERIFY(unit30->isChecked());
        // Arrow keys move within the group and select as they go.
        QCOMPARE(Focus(), unit30);
        QTest::keyClick(unit30, Qt::Key_Down);
        QCOMPARE(Focus(), unit60);
        QVERIFY(unit60->isChecked() && !unit30->isChecked());
        QVERIFY(ch5->isChecked());
        const varnolt::ConversionInputs inputs = dialog_->conversionInputs();
        // conversionInputs must follow the arrow-key change as well as the clicks.
        QVERIFY(inputs.unit60Selected && !inputs.unit30Selected && inputs.ch5Selected && !inputs.ch4Selected);
    }

    // Each way out is tried on a fresh dialog from Show. Return in the volume field and Exit give
    // Accepted; Escape and close() give Rejected. The last dialog is destroyed by cleanup.
    void enterEscapeExitAndCloseEndTheDialog() {
        QTest::keyClick(Control<QLineEdit>(*dialog_, "IDC_VOLUME"), Qt::Key_Return);
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QVERIFY(!dialog_->isVisible());

        Show();
        QTest::keyClick(Control<QLineEdit>(*dialog_, "IDC_DAT_PATH"), Qt::Key_Escape);
        QCOMPARE(dialog_->result(), int(QDialog::Rejected));
        QVERIFY(!dialog_->isVisible());

        Show();
        QTest::mouseClick(Control<QPushButton>(*dialog_, "IDC_EXIT"), Qt::LeftButton);
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));

        Show();
        dialog_->close();
        QCOMPARE(dialog_->result(), int(QDialog::Rejected));
    }

    // Return on a focused push button must click it, not accept the dialog. Convert with an empty
    // path then shows its message, and the dialog stays open with result 0.
    void enterOnAButtonClicksIt() {
        auto* convert = Control<QPushButton>(*dialog_, "IDC_CONVERT");
        convert->setFocus();
        // Built before the key click, since the box may open and block inside it.
        MessageBoxAnswerer answerer;
        QTest::keyClick(convert, Qt::Key_Return);
        QTRY_COMPARE(answerer.seen.size(), size_t(1));
        QCOMPARE(answerer.stuck(), 0);
        QCOMPARE(answerer.seen[0].text, Say("ＤＡＴファイルを指定して下さい", "give a .dat file"));
        QVERIFY(dialog_->isVisible());
        QCOMPARE(dialog_->result(), 0);
    }

    // A chooser that returns nothing keeps the typed path. One that returns a path replaces it,
    // receives the dialog as its parent, and passes the non-ASCII character on to
    // conversionInputs.
    void browseReplacesThePathOnlyWhenConfirmed() {
        auto* path = Control<QLineEdit>(*dialog_, "IDC_DAT_PATH");
        path->setText(QStringLiteral("typed.dat"));
        // An empty optional stands for a cancelled choice.
        dialog_->setFileChooser([](QWidget*) { return std::optional<QString>(); });
        QTest::mouseClick(Control<QPushButton>(*dialog_, "IDC_BROWSE"), Qt::LeftButton);
        QCOMPARE(path->text(), QStringLiteral("typed.dat"));
        QWidget* seenParent = nullptr;
        dialog_->setFileChooser([&](QWidget* parent) {
            seenParent = parent;
            return std::optional<QString>(QStringLiteral("/home/u/声/voice.dat"));
        });
        QTest::mouseClick(Control<QPushButton>(*dialog_, "IDC_BROWSE"), Qt::LeftButton);
        QCOMPARE(path->text(), QStringLiteral("/home/u/声/voice.dat"));
        QCOMPARE(seenParent, dialog_.get());
        QCOMPARE(dialog_->conversionInputs().pathText, std::string("/home/u/声/voice.dat"));
    }

    // Drives the real QFileDialog through ChooseAnalysisFile twice, confirming and then
    // cancelling. It checks the filter shown, the filter applied, the default suffix and the
    // returned path.
    void theFileChooserOffersDatFiles() {
        ScratchFolder folder;
        WriteFile(folder / "voice.dat", "");
        // Confirm a file in the real chooser, then cancel it.
        for (const bool confirm : {true, false}) {
            QStringList filters;     // as the user sees them
            QStringList filtersSet;  // as the chooser applies them
            QString suffix;
            bool detailsHidden = false;
            // Built before ChooseAnalysisFile, whose exec() blocks until this handler's action
            // ends it.
            ModalHandler<QFileDialog> handler([&](QFileDialog* chooser) {
                // If no combo has that name, filters stays empty and the comparison below fails.
                for (QComboBox* types : chooser->findChildren<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                    for (int i = 0; i < types->count(); ++i) filters << types->itemText(i);
                }
                filtersSet = chooser->nameFilters();
                suffix = chooser->defaultSuffix();
                detailsHidden = chooser->testOption(QFileDialog::HideNameFilterDetails);
                if (confirm) {
                    // Not selectFile(): it leaves the name field alone once that has the focus, which
                    // it gets when the chooser is activated, before or after this runs.
                    chooser->setDirectory(QString::fromStdString(folder.Path().string()));
                    if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                        name->setText(QStringLiteral("voice.dat"));
                    }
                    QMetaObject::invokeMethod(chooser, "accept");
                } else {
                    chooser->reject();
                }
            });
            const std::optional<QString> chosen = varnolt::app::ChooseAnalysisFile(dialog_.get());
            QCOMPARE(handler.stuck, 0);
            // The label the user sees and the pattern applied differ. The applied one must end in
            // the plain (*.dat), and HideNameFilterDetails must be set.
            QCOMPARE(filters, QStringList{Say("DAT File  （ *.dat ）", "DAT files ( *.dat )")});
            QVERIFY(detailsHidden);
            QCOMPARE(filtersSet.size(), 1);
            QVERIFY(filtersSet[0].endsWith(QStringLiteral("(*.dat)")));
            QCOMPARE(suffix, QStringLiteral("dat"));
            QCOMPARE(chosen.has_value(), confirm);
            // A confirmed choice must come back as the full path inside the scratch folder.
            if (confirm) QCOMPARE(*chosen, QString::fromStdString(folder / "voice.dat"));
        }
    }

    // Each row expects exactly one box from Convert. icon is kept as int so QMessageBox::Icon
    // values go through QFETCH.
    void convertShowsTheEngineMessage_data() {
        QTest::addColumn<QString>("file");  // written into the folder when not empty
        QTest::addColumn<int>("frames");    // of one steady tone
        QTest::addColumn<QString>("path");  // typed, relative to the folder
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("written");
        const int none = QMessageBox::NoIcon;
        const int warning = QMessageBox::Warning;
        // 150 lies inside 20 to 200; the next row's 201 lies just past it.
        QTest::newRow("success") << "x.dat" << 8 << "x.dat"
                                 << "150" << Say("終了しました", "done") << none << true;
        QTest::newRow("volume") << "x.dat" << 8 << "x.dat"
                                << "201"
                                << Say("音量(%)を20-200までに指定して下さい",
                                       "give the volume in percent, from 20 to 200")
                                << warning << false;
        // Full-width digits are refused like an out-of-range volume, with the same message.
        QTest::newRow("full-width volume")
            << "x.dat" << 8 << "x.dat"
            << "１００" << Say("音量(%)を20-200までに指定して下さい", "give the volume in percent, from 20 to 200")
            << warning << false;
        // x.dat exists, but the typed path names x.wav; the box asks for a .dat file and nothing
        // is written.
        QTest::newRow("name") << "x.dat" << 8 << "x.wav"
                              << "100" << Say("ＤＡＴファイルを指定して下さい", "give a .dat file") << warning << false;
        // No file is written for this row, so a missing file is reported without the warning icon.
        QTest::newRow("missing") << "" << 8 << "x.dat"
                                 << "100" << Say("ファイルが見つかりません", "no such file") << none << false;
        // 100 s at 1/30 s: done, and told why an MSX cannot LOAD it.
        QTest::newRow("too large for the MSX")
            << "x.dat" << 3000 << "x.dat"
            << "100"
            << Say("終了しました\n\nこのプログラムはMSXのメモリに入りません。読み込んで実行するには34200バイト必要ですが、"
                   "ディスクドライブ付きのMSX2+で_MUSICの後に空いているのは22607バイトです（11593バイト不足）。"
                   "チャンネル数を減らすか、発音単位を1/15秒にするか、短い部分だけを解析し直して下さい。"
                   "コマンド varnolt rom でカートリッジにすれば、この制限はありません。",
                   "done\n\nAn MSX cannot hold this program: loaded and run, it needs 34200 bytes, and an MSX2+ with a "
                   "disk drive has 22607 bytes free after _MUSIC (11593 bytes short). Fewer channels, the 1/15 s unit "
                   "or a shorter part analysed again make it fit; the command varnolt rom makes a cartridge of it, "
                   "which has no such limit.")
            << warning << true;
    }

    // A fresh scratch folder per row, so x.txt exists afterwards only if this Convert wrote it.
    void convertShowsTheEngineMessage() {
        QFETCH(QString, file);
        QFETCH(int, frames);
        QFETCH(QString, path);
        QFETCH(QString, volume);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(bool, written);
        ScratchFolder folder;
        if (!file.isEmpty())
            WriteFile(folder / file.toStdString(),
                      AnalysisFileBuilder().Frames(frames, 5000, 4400).Trailer(30).Bytes());
        // The full path is typed, so the run does not depend on the working directory; the same
        // text is compared after Convert.
        const QString typedPath = QString::fromStdString(folder / path.toStdString());
        SetPath(typedPath.toStdString());
        Control<QLineEdit>(*dialog_, "IDC_VOLUME")->setText(volume);

        MessageBoxAnswerer answerer;
        ClickConvert();
        QTRY_COMPARE(answerer.seen.size(), size_t(1));
        QCOMPARE(answerer.stuck(), 0);
        QCOMPARE(answerer.seen[0].title, QStringLiteral("Varnolt"));
        QCOMPARE(answerer.seen[0].text, message);
        QCOMPARE(int(answerer.seen[0].icon), icon);
        // Exactly one button: the OK that the answerer clicks.
        QCOMPARE(answerer.seen[0].buttonCount, 1);
        QCOMPARE(std::filesystem::exists(folder / "x.txt"), written);
        // The controls keep what the user put in them.
        QVERIFY(dialog_->isVisible());
        QCOMPARE(Control<QLineEdit>(*dialog_, "IDC_DAT_PATH")->text(), typedPath);
        QCOMPARE(Control<QLineEdit>(*dialog_, "IDC_VOLUME")->text(), volume);
        // The default volume is the dialog's own: a new dialog starts at 100 again.
        QCOMPARE(CConverterDlg().conversionInputs().volumeText, std::string("100"));
    }

    // A write that fails partway must show a Critical box with the system's reason and leave the
    // earlier big.txt as it was. The dialog must also stay usable for a second Convert.
    void aFileLayerErrorIsShownAndTheDialogStaysOpen() {
        ScratchFolder folder;
        WriteFile(folder / "big.dat", AnalysisFileBuilder().Frames(600, 5000, 4400).Trailer(30).Bytes());
        WriteFile(folder / "big.txt", "previous");
        SetPath(folder / "big.dat");
        MessageBoxAnswerer answerer;
        {
            // A file-size limit makes the write fail after the output was opened.
            rlimit saved{};
            // The limits are saved so that both the limit and the handler are restored right after
            // the click, and no later write in the run is limited.
            getrlimit(RLIMIT_FSIZE, &saved);
            // SIGXFSZ would otherwise end the process once a write passes the limit; ignored, the
            // write fails with EFBIG instead.
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            // Only the soft limit is lowered, to 1024 bytes, which a process may raise back up to
            // its hard limit.
            small.rlim_cur = 1024;
            setrlimit(RLIMIT_FSIZE, &small);
            ClickConvert();
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
        }
        QTRY_COMPARE(answerer.seen.size(), size_t(1));
        QCOMPARE(answerer.stuck(), 0);
        QCOMPARE(answerer.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(answerer.seen[0].title, QStringLiteral("Varnolt"));
        // The system's reason in the locale's language.
        QCOMPARE(answerer.seen[0].text, Say("cannot write the program text: ファイルが大きすぎます",
                                            "cannot write the program text: File too large"));
        // The earlier output must survive the failed write unchanged.
        QCOMPARE(varnolt::testing::ReadFile(folder / "big.txt"), std::string("previous"));
        QVERIFY(dialog_->isVisible());

        // Without the limit the same file must now convert, which shows the dialog recovered.
        ClickConvert();  // and it still works
        QTRY_COMPARE(answerer.seen.size(), size_t(2));
        QCOMPARE(answerer.stuck(), 0);
        QCOMPARE(answerer.seen[1].text, Say("終了しました", "done"));
    }

    // The test's dialog is destroyed first, so the only CConverterDlg the handler meets is the one
    // InitInstance opens. InitInstance must return 0 after Escape and after Exit.
    void theProgramEndsWithTheDialog() {
        dialog_.reset();
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Varnolt"));
        QCOMPARE(QCoreApplication::organizationName(),
                 QStringLiteral("アプリケーション ウィザードで生成されたローカル アプリケーション"));
        // Escape, then the exit button: InitInstance returns either way.
        for (const bool viaExit : {false, true}) {
            // Only a CConverterDlg is acted on; any other modal window, or one the key or click
            // did not end, is counted as stuck.
            ModalHandler<CConverterDlg> handler([viaExit](CConverterDlg* shown) {
                if (viaExit) {
                    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("IDC_EXIT")), Qt::LeftButton);
                } else {
                    QTest::keyClick(shown, Qt::Key_Escape);
                }
            });
            // InitInstance blocks in the dialog's exec() while the handler, already running, ends
            // it from its queued action.
            QCOMPARE(static_cast<CConverterApp*>(qApp)->InitInstance(), 0);
            QCOMPARE(handler.stuck, 0);
        }
    }
};

// The CConverterApp must exist before the test object, since every widget needs it and the last
// test casts qApp to it.
int main(int argc, char** argv) {
    CConverterApp app(argc, argv);
    ConverterDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "converterdlg_test.moc"
