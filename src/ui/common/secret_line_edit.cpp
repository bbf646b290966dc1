#include "ui/common/secret_line_edit.h"

#include <QStringEncoder>

SecretLineEdit::~SecretLineEdit()
{
    blockSignals(true);
    wipe();
}

safe_bytes SecretLineEdit::secret() const
{
    const QString typed = text();
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    safe_bytes utf8(size_t(toUtf8.requiredSpace(typed.size())));
    char* const begin = reinterpret_cast<char*>(utf8.data());
    utf8.resize(size_t(toUtf8.appendToBuffer(begin, typed) - begin));
    return utf8;
}

void SecretLineEdit::wipe()
{
    // Only the last holder of a shared string writes to the original, so the field lets go first.
    QString typed = text();
    setText({});
    typed.fill(QChar::Null);
}
