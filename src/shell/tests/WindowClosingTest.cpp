// Escape and the title bar's close box leave each window through its Close
// or Cancel button, so that the window's closing steps run however the user
// leaves it.

#include "ShellFixture.h"

#include "widgets/Form.h"
#include "widgets/testing/CloseBox.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QWindow>

using shell::testing::ShellFixture;

class WindowClosingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> f;

    widgets::Form* window(const QString& objectName)
    {
        for (QWidget* window : f->program().windows()) {
            if (window && window->objectName() == objectName)
                return qobject_cast<widgets::Form*>(window);
        }
        return nullptr;
    }

    static bool showAndActivate(QWidget* window)
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    // What a key press reaches first: the focused control, which passes
    // Escape on to the window unless it has a use for it.
    static QWidget* keyTarget(QWidget* window)
    {
        QWidget* focused = QApplication::focusWidget();
        return focused && window->isAncestorOf(focused) ? focused : window;
    }

private Q_SLOTS:
    void init() { f = std::make_unique<ShellFixture>(); }
    void cleanup() { f.reset(); }

    void escapeAndTheCloseBoxPressTheCloseButton_data()
    {
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<QString>("buttonName");
        // Escape restores a bound box of the add/edit dialogs and presses
        // no button there; their close box is Cancel.
        QTest::addColumn<bool>("escapeCloses");
        QTest::newRow("login: Cancel") << "frmLogin"
                                       << "btnCancel" << true;
        QTest::newRow("connection settings: Close") << "frmSettings"
                                                    << "btnClose" << true;
        QTest::newRow("administration: Close") << "frmAdministration"
                                               << "btnClose" << true;
        QTest::newRow("user administration: Close") << "frmAdminUser"
                                                    << "btnClose" << true;
        QTest::newRow("category administration: Close") << "frmAdminCategory"
                                                        << "btnClose" << true;
        QTest::newRow("user add/edit: close box only") << "frmAEUser"
                                                       << "btnCancel" << false;
        QTest::newRow("category add/edit: close box only") << "frmAECategory"
                                                           << "btnCancel" << false;
        QTest::newRow("document administration: Close") << "frmDocumentAdmin"
                                                        << "btnClose" << true;
        QTest::newRow("content history: Close") << "frmDocContainerHis"
                                                << "btnClose" << true;
        QTest::newRow("import list: Close") << "frmImportDocList"
                                            << "btnClose" << true;
        QTest::newRow("search input: Cancel") << "frmFindInput"
                                              << "btnCancel" << true;
        QTest::newRow("search results: Close") << "frmDocumentSearchList"
                                               << "btnClose" << true;
    }

    void escapeAndTheCloseBoxPressTheCloseButton()
    {
        QFETCH(QString, windowName);
        QFETCH(QString, buttonName);
        QFETCH(bool, escapeCloses);
        widgets::Form* form = window(windowName);
        QVERIFY(form);
        auto* button = form->findChild<QAbstractButton*>(buttonName);
        QVERIFY(button);
        QCOMPARE(form->closeButton(), button);
        QSignalSpy pressed(button, &QAbstractButton::clicked);

        QVERIFY(showAndActivate(form));
        QTest::keyClick(keyTarget(form), Qt::Key_Escape);
        QCOMPARE(pressed.size(), escapeCloses ? 1 : 0);
        QCOMPARE(form->isVisible(), !escapeCloses);

        if (!form->isVisible())
            QVERIFY(showAndActivate(form));
        const int before = int(pressed.size());
        // What the window system does when the close box is clicked.
        QVERIFY(widgets::testing::clickCloseBox(*form));
        QCOMPARE(pressed.size(), before + 1);
        QVERIFY(!form->isVisible());
    }

    // Every window the user can leave has its way out wired; the ones left
    // are the progress window (it closes itself), the report layout (never
    // shown) and the preferences, which handle closing themselves.
    void everyOtherWindowHasACloseButton()
    {
        const QStringList without{QStringLiteral("frmSettings2"), QStringLiteral("frmWaiting"),
                                  QStringLiteral("frmHistory")};
        QStringList missing;
        int forms = 0;
        for (QWidget* window : f->program().windows()) {
            auto* form = qobject_cast<widgets::Form*>(window);
            if (!form || without.contains(form->objectName()))
                continue;
            ++forms;
            if (!form->closeButton())
                missing << form->objectName();
        }
        QCOMPARE(missing, QStringList());
        QCOMPARE(forms, 12);
    }
};

TESSIVAR_GUI_TEST_MAIN(WindowClosingTest)
#include "WindowClosingTest.moc"
