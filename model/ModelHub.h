#pragma once

#include "model/ModelManifest.h"

#include <QString>

class QUrl;

// Where model files come from: the hub's base address (built in, or
// VELMORA_HUB_URL, which tests point at a local server) and its path layout.
namespace ModelHub {

// Throws VelmoraError::engine when VELMORA_HUB_URL is set but is not an
// address that may serve model files (see isTrustedAddress) ending with "/".
QString baseAddress();

// base + repository + "/resolve/" + revision + "/" + name, concatenated as
// they are: manifest names hold only characters valid in an address.
QString fileAddress(const QString &base, const ModelManifest &manifest, const QString &name);

// "localhost" or a loopback address.
bool isLoopbackHost(const QString &host);

// https anywhere, plain http only to this machine: anyone on the path
// could otherwise feed it whatever bytes they like.
bool isTrustedAddress(const QUrl &url);

} // namespace ModelHub
