#pragma once

#include "model/ModelManifest.h"

#include <QString>

// Where model files come from: the hub's base address (built in, or
// VELMORA_HUB_URL, which tests point at a local server) and its path layout.
namespace ModelHub {

// Throws VelmoraError::engine when VELMORA_HUB_URL is set but is not an
// http(s) address ending with "/".
QString baseAddress();

// base + repository + "/resolve/" + revision + "/" + name, concatenated as
// they are: manifest names hold only characters valid in an address.
QString fileAddress(const QString &base, const ModelManifest &manifest, const QString &name);

} // namespace ModelHub
