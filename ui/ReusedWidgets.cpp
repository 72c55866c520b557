/*
 * startBuild empties the taken list; finishBuild hides untaken kept widgets and shows the taken
 * ones, raised in order.
 */
#include "ui/ReusedWidgets.h"

void ReusedWidgets::startBuild()
{
    m_taken.clear();
}

void ReusedWidgets::finishBuild()
{
    for (const auto &[name, kept] : m_kept)
        if (kept && !m_taken.contains(kept.data()))
            kept->hide();
    for (QWidget *widget : m_taken) {
        widget->raise();
        widget->show();
    }
}
