#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>

// The widgets of a view that is built anew from its model after every
// change, kept from one build to the next under a name: a build takes the
// widgets it shows and updates them, and what it does not take is hidden,
// not deleted. The accessibility bus then sees the same objects change
// instead of a stream of new ones, each of which its clients (our own
// process's among them) cache for good.
class ReusedWidgets {
public:
    // Forgets what the last build took.
    void startBuild();

    // The widget kept under `name`; `make` creates it on the first take. A
    // name stands for one widget in one place of the view, so it keeps its
    // parent from build to build.
    template <typename Make>
    auto take(const QString &name, Make make) -> decltype(make())
    {
        QPointer<QWidget> &kept = m_kept[name];
        if (!kept)
            kept = make();
        m_taken.append(kept.data());
        return static_cast<decltype(make())>(kept.data());
    }

    // Hides what this build did not take and shows what it took, in the
    // order taken: assistive technologies list a widget's children in the
    // order of its children, which then follows the layout.
    void finishBuild();

private:
    std::map<QString, QPointer<QWidget>> m_kept;
    QList<QWidget *> m_taken;
};
