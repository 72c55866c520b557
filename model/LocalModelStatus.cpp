/*
 * Tracks which preparation may change the observable phase. A new id replaces the old one.
 * Download fractions from other ids, or outside the waiting and downloading phases, are dropped,
 * and each kept fraction is clamped to [0, 1]. Finishing clears only its own id.
 */
#include "LocalModelStatus.h"

#include <algorithm>
#include <cmath>

LocalModelStatus::LocalModelStatus(QObject *parent) : QObject(parent) {}

void LocalModelStatus::setPhase(const Phase &phase)
{
    m_phase = phase;
    emit phaseChanged();
}

void LocalModelStatus::beginPreparation(const QUuid &id)
{
    m_preparationID = id;
    setPhase(Phase::waiting());
}

void LocalModelStatus::reportDownload(double fraction, const QUuid &id)
{
    if (m_preparationID != id || !std::isfinite(fraction))
        return;
    if (m_phase.kind != Phase::Kind::waiting && m_phase.kind != Phase::Kind::downloading)
        return;
    setPhase(Phase::downloading(std::clamp(fraction, 0.0, 1.0)));
}

void LocalModelStatus::finishPreparation(const QUuid &id)
{
    if (m_preparationID == id)
        m_preparationID.reset();
}
