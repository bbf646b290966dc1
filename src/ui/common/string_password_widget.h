#pragma once

#include "core/safe_bytes.h"

#include <QWidget>

class QPushButton;
class SecretLineEdit;

/// A masked field for a text password of 4 to 16 characters, with a confirm button.
class StringPasswordWidget : public QWidget {
    Q_OBJECT

public:
    explicit StringPasswordWidget(QWidget* parent = nullptr);

    /// Wipes the field and gives it the focus.
    void clear();
    /// Wipes the field and leaves the focus alone.
    void wipe();

public slots:
    void onConfirmBtnClicked();
    void retranslateUI();

signals:
    /// The password in UTF-8.
    void inputPasswordOverSignal(const safe_bytes& password);

private:
    SecretLineEdit* m_field;
    QPushButton* m_confirmButton;
};
