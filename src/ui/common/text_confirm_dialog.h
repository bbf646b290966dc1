#pragma once

#include "ui/common/frameless.h"

class QTextDocument;

/// A question of fixed width whose height follows a long, wrapped message.
class TextConfirmDialog : public FramelessDialog {
    Q_OBJECT

public:
    TextConfirmDialog(const QString& title, const QString& message, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* createTitleRow(const QString& title);
    QWidget* createButtonRow();

    QTextDocument* m_message;
    QWidget* m_messageArea;
};
