#include "agent/gateway_codec.h"
#include "agent/gateway_session.h"
#include "agent/proxy_environment.h"
#include "core/shown_text.h"
#include "support/support.h"

using enum GatewayMessageKind;

TEST(GatewayCodec, SortsMessagesAndSaysWhyItRefusesOne)
{
    const struct {
        const char* text;
        GatewayMessageKind kind;
        QString detail; // the event's value, or the error
    } cases[] = {
        {R"({"eventName":" gateway : status ","data":{"state":" Running "}})", Event, "Running"},
        {R"({"eventName":"user:credit","data":{"credit":12.5},"requestId":"1"})", Event, "12.50"},
        {R"({"eventName":"gui:start"})", Event, ""},
        {R"({"eventName":"gui:action","data":{"action":"Open\n[2026-01-01] \u202Email\u0000"}})", Event,
         "Open [2026-01-01] mail"},
        {R"({"requestId":"1","error":{"message":"no"}})", RequestError, ""},
        {R"({"eventName":"desktop:other","data":{}})", DesktopEvent, ""},
        {R"([1])", Invalid, "the json root node is not an object"},
        {R"({})", Invalid, "unsupported json payload"},
        {R"({"requestId":"1"})", Invalid, "invalid request error payload"},
        {R"({"eventName":"gui:a:b"})", Invalid, "invalid event payload"},
        {R"({"eventName":"Gateway:status","data":{"state":"running"}})", Invalid, "invalid event payload"},
        {R"({"eventName":"user:credit","data":{"credit":"3"}})", Invalid, "invalid event payload"},
        {R"({"eventName":"desktop:"})", InvalidDesktopEvent, "desktop event action is empty"},
        {R"({"eventName":"desktop:dialog-open","data":{"relayId":"r","multiSelections":null}})",
         InvalidDesktopEvent, "desktop dialog multiSelections is not a boolean"},
        {R"({"eventName":"desktop:file-read","data":{"relayId":"r","token":" "}})", InvalidDesktopEvent,
         "desktop file read token is empty"},
    };
    for (const auto& [text, kind, detail] : cases) {
        const GatewayMessage message = parseGatewayMessage(text);
        EXPECT_EQ(message.kind, kind) << text;
        EXPECT_EQ(message.event.value + message.errorText, detail) << text;
    }
    const QString action(100'000, 'a');
    const QString text = R"({"eventName":"gui:action","data":{"action":")" + action + R"("}})";
    EXPECT_EQ(parseGatewayMessage(text).event.value, QString(kMaxShownLineLength, 'a') + "…");
}

TEST(GatewayAddress, CarriesAnyKeyUnharmed)
{
    EXPECT_EQ(buildGatewayPageUrl(5000, " a+b&c=%41 ").toEncoded(),
              "http://127.0.0.1:5000/customui/index.html?apiKey=a%2Bb%26c%3D%2541&platform=pc");
    EXPECT_EQ(buildGatewayPageUrl(5000, " ").toEncoded(),
              "http://127.0.0.1:5000/customui/index.html?platform=pc");
}

TEST(ProxyEnvironment, RefusesOnlyTheDiscardPortAndHidesCredentials)
{
    std::string details;
    qputenv("HTTP_PROXY", "http://me:secret@127.0.0.1:9090");
    EXPECT_FALSE(checkProxyEnvironment(&details));

    qputenv("HTTPS_PROXY", " LOCALHOST:9 ");
    EXPECT_TRUE(checkProxyEnvironment(&details));
    EXPECT_EQ(details, "HTTP_PROXY=http://***@127.0.0.1:9090\nHTTPS_PROXY= LOCALHOST:9 \nALL_PROXY=");
}
