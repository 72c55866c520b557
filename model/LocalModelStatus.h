#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// The observable status of the current model preparation, on the main
// thread. Reports of a finished or superseded preparation change nothing.
class LocalModelStatus : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { waiting, downloading, loading, ready, failed };

        Kind kind = Kind::waiting;
        double fraction = 0;  // downloading only, in [0, 1]
        QString message;      // failed only

        static Phase waiting() { return {}; }
        static Phase downloading(double fraction) { return {Kind::downloading, fraction, {}}; }
        static Phase loading() { return {Kind::loading, 0, {}}; }
        static Phase ready() { return {Kind::ready, 0, {}}; }
        static Phase failed(const QString &message) { return {Kind::failed, 0, message}; }

        friend bool operator==(const Phase &, const Phase &) = default;
    };

    explicit LocalModelStatus(QObject *parent = nullptr);

    const Phase &phase() const { return m_phase; }
    // Every assignment notifies, even of an equal phase.
    void setPhase(const Phase &phase);
    const std::optional<QUuid> &preparationID() const { return m_preparationID; }

    void beginPreparation(const QUuid &id);
    void reportDownload(double fraction, const QUuid &id);
    void finishPreparation(const QUuid &id);

signals:
    void phaseChanged();

private:
    Phase m_phase;
    std::optional<QUuid> m_preparationID;
};
