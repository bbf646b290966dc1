// The input is one text message from the agent's gateway.

#include "agent/gateway_codec.h"
#include "fuzz/fuzz_target.h"

#include <QJsonDocument>

namespace {

void checkRelayRequest(const DesktopRelayEvent& request)
{
    // An event of an unknown kind asks for nothing, so nothing is promised about its fields.
    if (request.kind == DesktopRelayKind::Unknown)
        return;
    check(!request.relayId.isEmpty(), "a request can be answered");
    // Only a read needs a token; other kinds pass without one.
    check(request.kind != DesktopRelayKind::FileRead || !request.token.isEmpty(), "a read names its file");
    // The error is built for every known kind, not just for reads. Its fields come from the input
    // and may hold quotes or control characters, which must come out escaped.
    const QString answer = buildDesktopFileReadError(request.relayId, request.token, request.action);
    check(QJsonDocument::fromJson(answer.toUtf8()).isObject(),
          "an answer is well formed, whatever it quotes");
}

void run(ByteView input)
{
    const GatewayMessage message = parseGatewayMessage(QString::fromUtf8(toByteArray(input)));
    if (message.kind == GatewayMessageKind::DesktopEvent)
        checkRelayRequest(message.desktopEvent);
    // Both kinds of refusal must give a reason; for the other kinds the text is not looked at.
    if (message.kind == GatewayMessageKind::Invalid
        || message.kind == GatewayMessageKind::InvalidDesktopEvent)
        check(!message.errorText.isEmpty(), "a refusal has its reason");
}

QByteArrayList seeds()
{
    return {R"({"eventName":"gateway:status","data":{"state":"running"}})",
            R"({"eventName":"user:credit","data":{"credit":12.5}})",
            R"({"eventName":"gui:start"})",
            R"({"eventName":"gui:action","data":{"action":"Opening \u8bbe\u7f6e"}})",
            R"({"requestId":"1","error":{"message":"no"}})",
            R"({"eventName":"desktop:dialog-open","data":{"relayId":"r","multiSelections":true}})",
            R"({"eventName":"desktop:file-read","data":{"relayId":"r","token":"t"}})"};
}

} // namespace

const FuzzTarget kGatewayMessages{"gateway_messages", run, seeds};
