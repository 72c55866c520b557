#pragma once

#include "vocabulary/VocabularyEntry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class VocabularyCard;
class VocabularyListModel;
class VocabularyPlaceholder;
class VocabularyStore;

// The dictionary window's content: the saved entries in a searchable list,
// the selected entry's card beside it, and removal with undo. It keeps only
// the search text, the selection, the entries removed here and the last
// error; the entries themselves belong to the store. The list lays its rows
// out in batches between events, so that tens of thousands of entries open
// at once and the window answers meanwhile.
class VocabularyView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const VocabularyEntry &)> onOpen; // explain the entry in the popup
        std::function<void()> onBack;                        // back to the home window
        std::function<void()> onClose;                       // close the dictionary
    };

    static constexpr int leftPaneMinimum = 205;
    static constexpr int leftPaneIdeal = 235;
    static constexpr int leftPaneMaximum = 310;
    static constexpr int rightPaneMinimum = 320;

    VocabularyView(VocabularyStore &store, Callbacks callbacks, QWidget *parent = nullptr);

    QString query() const;
    std::optional<QUuid> selectedID() const { return m_selectedID; }
    QList<VocabularyEntry> visible() const;
    const QList<VocabularyEntry> &recentlyRemoved() const { return m_recentlyRemoved; }
    const std::optional<QString> &error() const { return m_error; }

    // Both end when the store has written the change (or failed to).
    QCoro::Task<> remove(VocabularyEntry entry);
    QCoro::Task<> undoRemoval();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *topBar();
    QWidget *banner();
    QWidget *leftPane();
    QWidget *bottomBar();

    void refresh();
    void synchronizeSelection();
    void renderList(const QList<VocabularyEntry> &visible);
    // Runs a change of the store's from a control; the view may be gone when
    // it ends.
    void startChange(std::function<QCoro::Task<>()> change);
    // Awaits a change of the store's; a failure shows its message. True when
    // it was written and the view is still there.
    QCoro::Task<bool> succeeded(QCoro::Task<> change);
    void renderDetail();
    void renderBars();
    void applyAccent();
    void showContextMenu(const QPoint &position);
    std::optional<VocabularyEntry> entryAt(int row) const;

    VocabularyStore &m_store;
    Callbacks m_callbacks;
    std::optional<QUuid> m_selectedID;
    QList<VocabularyEntry> m_recentlyRemoved;
    std::optional<QString> m_error;
    QList<QUuid> m_visibleIDs;

    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    VocabularyListModel *m_model = nullptr;
    QSplitter *m_splitter = nullptr;
    QStackedWidget *m_detail = nullptr;
    VocabularyCard *m_card = nullptr;
    VocabularyPlaceholder *m_placeholder = nullptr;
    QWidget *m_bottomBar = nullptr;
    QLabel *m_bottomText = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_dismissError = nullptr;
};
