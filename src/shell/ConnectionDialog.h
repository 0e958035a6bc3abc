#pragma once

#include "data/ConnectionString.h"
#include "widgets/CommonFrame.h"
#include "widgets/Form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace widgets {
class PictureButton;
}

namespace shell {

// Composes a connection string from its parts: an SQLite vault file, or a
// PostgreSQL server, database and login. It starts from a given string,
// can try the connection, and on OK gives back the complete string with
// the password.
class ConnectionDialog : public widgets::Form {
    Q_OBJECT
public:
    explicit ConnectionDialog(QWidget* parent = nullptr);

    // Fills the boxes from a string; one that cannot be read leaves them at
    // their defaults (an SQLite vault with no file chosen).
    void setConnectionString(const QString& connectionString);
    // The string the boxes describe, the password included.
    QString connectionString() const;

    widgets::CommonFrame frame;
    QLabel* lblProvider;
    QComboBox* cmbProvider;
    QStackedWidget* pages;
    // SQLite
    QLabel* lblFile;
    QLineEdit* edtFile;
    QPushButton* btnBrowse;
    // PostgreSQL
    QLabel* lblServer;
    QLineEdit* edtServer;
    QLabel* lblPort;
    QSpinBox* spnPort;
    QLabel* lblDatabase;
    QLineEdit* edtDatabase;
    QLabel* lblUser;
    QLineEdit* edtUser;
    QLabel* lblPassword;
    QLineEdit* edtPassword;
    QLabel* lblSslMode;
    QComboBox* cmbSslMode;

    widgets::PictureButton* btnTest;
    widgets::PictureButton* btnOk;
    widgets::PictureButton* btnCancel;

    void cmbProviderChange();
    void btnBrowseClick();
    void btnTestClick();
    void btnOkClick();

private:
    data::ConnectionSettings settings() const;
};

} // namespace shell
