/*
 * Connects the notify signal of each property the observed object's class declares to one slot.
 * The slot maps the sending signal back to property names.
 */
#include "NotificationRecorder.h"

#include <QMetaMethod>
#include <QMetaProperty>

NotificationRecorder::NotificationRecorder(QObject *observed) : m_observed(observed)
{
    const QMetaObject *meta = observed->metaObject();
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
    // Starting at propertyOffset skips properties inherited from base classes, such as QObject's
    // objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            connect(observed, property.notifySignal(), this, slot);
    }
}

void NotificationRecorder::record()
{
    const QMetaObject *meta = m_observed->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // When several properties share one notify signal, each of their names is recorded.
        if (property.notifySignalIndex() == senderSignalIndex())
            m_names.append(QString::fromLatin1(property.name()));
    }
}
