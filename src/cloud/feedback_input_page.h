#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <vector>

class PictureAddBoxWidget;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class SwitchButton;

/// The fields of the feedback form, and the marks on required ones that were left empty.
class FeedbackInputPage : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(frmFeedback)

public:
    explicit FeedbackInputPage(QWidget* parent);

    void retranslateUI();
    bool isComplete() const;
    /// Each mark stays until its field is edited.
    void showInvalidFields();

    // Declared in the order of the Tab key.
    QComboBox* const typeBox;
    QFrame* const descriptionFrame;
    QTextEdit* const descriptionEdit;
    QLineEdit* const contactEdit;
    QLineEdit* const nameEdit;
    SwitchButton* const logSwitch;
    PictureAddBoxWidget* const pictureBox;
    QPushButton* const submitButton;
    QPushButton* const closeButton;

private:
    struct Caption {
        QLabel* label;
        const char* sourceText;
    };

    QLabel* addCaption(const char* name, const char* labelType, const QRect& geometry,
                       const char* sourceText);
    void buildCaptions();
    void prepareFields();
    void markType(bool missing);
    void markDescription(bool missing);
    void markContact(bool missing);

    std::vector<Caption> m_captions;
    QLabel* m_typeError = nullptr;
    QLabel* m_descriptionError = nullptr;
    QLabel* m_contactError = nullptr;
};
