/*
 * Keeps planned faults in the order they were added and hands at most one of them to an answer.
 * add() turns a JSON description into an entry, and take() finds the first entry for the answer's
 * command code. damage() applies only the resizing and the flipped bit; the other fields are left
 * to the caller.
 */
#include "faults.h"

#include <algorithm>

namespace {
constexpr int kAnyCode = -1;
}

QByteArray Fault::damage(QByteArray answer) const
{
    if (resizeTo >= 0)
        answer = answer.leftJustified(resizeTo, '\0', true);
    if (corruptAt >= 0 && corruptAt < answer.size())
        answer[corruptAt] = char(answer[corruptAt] ^ 1);
    return answer;
}

void Faults::add(const QJsonObject& description)
{
    const Fault fault{
        .drop = description["drop"].toBool(),
        .fail = description["fail"].toBool(),
        .stall = description["stall"].toBool(),
        .delay = std::chrono::milliseconds(description["delayMs"].toInt()),
        .pieces = std::max(1, description["pieces"].toInt()),
        .pause = std::chrono::milliseconds(description["pauseMs"].toInt()),
        .corruptAt = description["corruptAt"].toInt(-1),
        .resizeTo = description["resizeTo"].toInt(-1),
    };
    m_planned.push_back({fault, description["code"].toInt(kAnyCode), description["skip"].toInt(),
                         description["count"].toInt(1)});
}

Fault Faults::take(int code)
{
    const auto planned = std::ranges::find_if(
        m_planned, [code](const Planned& each) { return each.code == code || each.code == kAnyCode; });
    if (planned == m_planned.end())
        return {};
    // An entry that still skips uses up this answer, even if a later entry would match. With skip
    // 1 and count 2, the first answer passes and the next two are spoiled.
    if (planned->skip > 0) {
        --planned->skip;
        return {};
    }
    const Fault fault = planned->fault;
    // A count that starts at 0 goes to -1 here, so that entry stays until clear().
    if (--planned->count == 0)
        m_planned.erase(planned);
    return fault;
}
