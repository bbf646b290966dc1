#include "device/session/repeated_request.h"

#include <QDebug>

namespace {

void ask(const char* what, RepeatableRequest request, std::function<bool()> stillWanted,
         UsbCmdHandler::Completion completion, int asked)
{
    request([=](bool successful, const QString& reason) {
        if (!stillWanted())
            return;
        if (successful || asked == kAsksPerRequest) {
            completion(successful, reason);
            return;
        }
        qWarning("The %s failed (%s); asking again", what, qPrintable(reason));
        ask(what, request, stillWanted, completion, asked + 1);
    });
}

} // namespace

void askRepeatedly(const char* what, RepeatableRequest request, std::function<bool()> stillWanted,
                   UsbCmdHandler::Completion completion)
{
    ask(what, std::move(request), std::move(stillWanted), std::move(completion), 1);
}
