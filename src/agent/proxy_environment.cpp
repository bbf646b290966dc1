#include "agent/proxy_environment.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isBlockedProxyValue(const QString& value)
{
    static const QRegularExpression discardPort(R"((127\.0\.0\.1|localhost):9(?!\d))",
                                                QRegularExpression::CaseInsensitiveOption);
    return value.contains(discardPort);
}

QString withoutCredentials(QString value)
{
    static const QRegularExpression credentials(R"(^(\s*[\w+.-]+://)?.*@)",
                                                QRegularExpression::DotMatchesEverythingOption);
    return value.replace(credentials, R"(\1***@)");
}

} // namespace

bool checkProxyEnvironment(std::string* details)
{
    bool blocked = false;
    QStringList lines;
    for (const char* name : {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        const QString value = withoutCredentials(qEnvironmentVariable(name));
        blocked = blocked || isBlockedProxyValue(value);
        lines.append(QString(name) + '=' + value);
    }
    if (blocked && details)
        *details = lines.join('\n').toStdString();
    return blocked;
}
