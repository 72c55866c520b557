/*
 * Shows one of four sub-panels, chosen by the model status phase: preparing, downloading, failed
 * or ready. All four are built once in the constructor. render switches their visibility and fills
 * in the texts of the downloading and failed panels; it runs on each phaseChanged signal and once
 * at construction. The retry button calls the supplied callback.
 */
#include "ModelStatusBlock.h"

#include "model/LocalModelStatus.h"
#include "model/LocalModelStore.h"
#include "ui/BusyIndicator.h"
#include "ui/LocaleFormat.h"
#include "ui/Stacks.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/Tone.h"
#include "ui/UiFont.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QWidget *box(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    // Each sub-panel is translucent so the background behind it shows through.
    widget->setAttribute(Qt::WA_TranslucentBackground);
    return widget;
}

} // namespace

ModelStatusBlock::ModelStatusBlock(LocalModelStatus &status, std::function<void()> onPrepare, QWidget *parent)
    : QWidget(parent), m_status(status)
{
    auto *layout = verticalStack(this, 0);

    m_preparing = box(this);
    auto *preparing = horizontalStack(m_preparing, 9);
    auto *spinner = new BusyIndicator(14, m_preparing);
    spinner->setAccessibleName(QStringLiteral("Подготовка"));
    preparing->addWidget(spinner);
    preparing->addWidget(textLabel(QStringLiteral("Готовлю Velmora к работе…"), uiFont(12), Tone::secondary, Lines::wrapped, m_preparing), 1);
    layout->addWidget(m_preparing);

    m_downloading = box(this);
    auto *downloading = verticalStack(m_downloading, 7);
    // The heading layout starts without a parent; addLayout below gives it one.
    auto *heading = horizontalStack(nullptr, 6);
    heading->addWidget(textLabel(QStringLiteral("Загружаю переводчик…"), uiFont(12), Tone::primary, Lines::wrapped, m_downloading), 1);
    m_percent = textLabel({}, uiFont(12), Tone::primary, Lines::one, m_downloading);
    heading->addWidget(m_percent);
    downloading->addLayout(heading);
    m_progress = new QProgressBar(m_downloading);
    // The bar counts in thousandths, so it moves in steps of 0.1%.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setAccessibleName(QStringLiteral("Загрузка переводчика"));
    downloading->addWidget(m_progress);
    m_bytes = textLabel({}, uiFont(11), Tone::secondary, Lines::wrapped, m_downloading);
    downloading->addWidget(m_bytes);
    m_downloadNote = textLabel({}, uiFont(11), Tone::secondary, Lines::wrapped, m_downloading);
    downloading->addWidget(m_downloadNote);
    layout->addWidget(m_downloading);

    m_failed = box(this);
    auto *failed = verticalStack(m_failed, 8);
    m_failure = textLabel({}, uiFont(11), Tone::secondary, Lines::wrapped, m_failed);
    failed->addWidget(m_failure);
    m_retry = new QPushButton(QStringLiteral("Повторить загрузку"), m_failed);
    m_retry->setFont(uiFont(11));
    m_retry->setAccessibleName(m_retry->text());
    // The callback is copied into the lambda, and an empty one makes the retry click do nothing.
    connect(m_retry, &QPushButton::clicked, this, [onPrepare] {
        if (onPrepare)
            onPrepare();
    });
    failed->addWidget(m_retry, 0, Qt::AlignLeft);
    layout->addWidget(m_failed);

    m_ready = box(this);
    auto *ready = horizontalStack(m_ready, 6);
    ready->addWidget(toned(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 13, m_ready), Tone::secondary));
    ready->addWidget(textLabel(QStringLiteral("Готов к переводу без интернета"), uiFont(12), Tone::secondary, Lines::wrapped, m_ready), 1);
    layout->addWidget(m_ready);

    // The status is held by reference, so it must outlive this widget. The first render sets the
    // visibilities before the widget is ever shown.
    connect(&m_status, &LocalModelStatus::phaseChanged, this, &ModelStatusBlock::render);
    render();
}

void ModelStatusBlock::render()
{
    using Kind = LocalModelStatus::Phase::Kind;
    const LocalModelStatus::Phase &phase = m_status.phase();
    // Waiting and loading share the preparing panel, and a phase of any other kind hides all four
    // panels.
    m_preparing->setVisible(phase.kind == Kind::waiting || phase.kind == Kind::loading);
    m_downloading->setVisible(phase.kind == Kind::downloading);
    m_failed->setVisible(phase.kind == Kind::failed);
    m_ready->setVisible(phase.kind == Kind::ready);

    // Texts are set only for the phase that shows them, so hidden panels keep their last values.
    if (phase.kind == Kind::downloading) {
        const qint64 total = LocalModelStore::downloadSize();
        // The bytes done are truncated rather than rounded: with a total of 200,000,000 and a
        // fraction of 0.4567 this gives 91,340,000, and the count stays below the total until the
        // fraction reaches 1.
        const auto done = static_cast<qint64>(std::trunc(double(total) * phase.fraction));
        m_percent->setText(LocaleFormat::percent(phase.fraction));
        // A fraction of 0.4567 becomes 457 of 1000 on the bar.
        m_progress->setValue(int(std::lround(phase.fraction * 1000)));
        m_bytes->setText(LocaleFormat::byteCount(done) + QStringLiteral(" из ") + LocaleFormat::byteCount(total));
        m_downloadNote->setText(LocaleFormat::byteCount(total)
                                + QStringLiteral(" — только один раз. Дальше перевод работает без интернета."));
    }
    if (phase.kind == Kind::failed)
        m_failure->setText(phase.message);
}
