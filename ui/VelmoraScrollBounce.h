#pragma once

class QAbstractScrollArea;

// Elastic overscroll along the vertical axis, only when the content is
// taller than the area; nothing moves when everything fits. Applied to every
// scroll area of the interface so they all behave alike.
void velmoraScrollBounce(QAbstractScrollArea &area);
