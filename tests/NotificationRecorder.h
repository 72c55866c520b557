#pragma once

#include <QObject>
#include <QStringList>

// Listens to the change signal of every property of an object and records
// the property names in the order the signals fire.
class NotificationRecorder : public QObject {
    Q_OBJECT

public:
    explicit NotificationRecorder(QObject *observed);

    const QStringList &names() const { return m_names; }
    void clear() { m_names.clear(); }

private slots:
    void record();

private:
    QObject *m_observed;
    QStringList m_names;
};
