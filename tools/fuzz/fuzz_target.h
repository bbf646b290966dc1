#pragma once

#include "core/bytes.h"

#include <QByteArrayList>

/// One way in for what a stick or a server sends.
struct FuzzTarget {
    const char* name;
    /// Returns for every input, unless it has found a fault.
    void (*run)(ByteView input);
    /// Well-formed inputs to start from.
    QByteArrayList (*seeds)();
};

extern const FuzzTarget kBackupIndex;
extern const FuzzTarget kBinderPackets;
extern const FuzzTarget kCommandResponses;
extern const FuzzTarget kGatewayMessages;
extern const FuzzTarget kGatewaySession;
extern const FuzzTarget kHostServices;
extern const FuzzTarget kNetworkPackets;
extern const FuzzTarget kSealedReplies;
extern const FuzzTarget kStreamAnswers;
extern const FuzzTarget kStreamRequests;
extern const FuzzTarget kTransferStream;
extern const FuzzTarget kUpdatePackages;

std::vector<FuzzTarget> fuzzTargets();

/// Aborts unless `promise` is kept. No exception, as the code under test might swallow it.
void check(bool kept, const char* promise);

/// For a target whose input is several messages: two bytes of its own choosing, and the message.
struct FuzzStep {
    uint8_t kind = 0;
    uint8_t variant = 0;
    ByteView data;

    static std::vector<FuzzStep> split(ByteView input, size_t maxSteps = 16);
    QByteArray encoded() const;
};
