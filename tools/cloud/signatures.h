#pragma once

#include "http_server.h"

/// What the stand-in grants for uploads.
struct Grant {
    QByteArray region;
    QByteArray keyId;
    QByteArray secret;
    QByteArray token;
};

bool hasSignedQuery(const Request& request, const QByteArray& key);
bool hasSignedBody(const Request& request, const QByteArray& key);
/// Version 4 of the object store's scheme, for a request whose path begins with the bucket.
bool isAuthorizedPut(const Request& request, const Grant& grant);
