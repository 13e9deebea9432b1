#pragma once

// Base of the child windows that live in the main window's MDI area and may
// be registered in the window registry under their tag.

#include <QString>
#include <QWidget>

namespace tilm {

class ChildWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChildWindow(QWidget* parent = nullptr);

    // The registry key the window carries; empty until registered.
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // Runs once when the registry (or an opener) loads the window, before it is shown.
    virtual void Form_Load() {}
    // Runs when the window closes, before it leaves the registry.
    virtual void Form_Unload() {}
    // Sets the window up anew; openers call it after OpenChildWindow.
    virtual void SetupForm() {}

    bool isLoaded() const { return m_loaded; }

    // Never smaller than the window's minimum size: Cascade sizes the
    // windows by their hints.
    QSize sizeHint() const override;
    void load();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_tag;
    bool m_loaded = false;
    bool m_unloaded = false;
};

}  // namespace tilm
