#pragma once

#include "model/ModelManifest.h"

#include <QString>

// The model the whole program works with: the built-in manifest in the
// built-in folder, or, when VELMORA_MODEL_MANIFEST names a manifest file,
// that manifest in Velmora/Models/<name part of its repository>. Preparation,
// the engine's cache key and the quality check all take it from here.
struct ActiveModel {
    ModelManifest manifest;
    QString directory;

    // Throws VelmoraError::engine with a clear message when the manifest file
    // cannot be read or is not a valid manifest.
    static ActiveModel current();

    // The model folder for a repository: the application-support folder +
    // "Velmora/Models/" + the repository's name part.
    static QString directoryFor(const ModelManifest &manifest);
};
