#pragma once

#include "community/discover/FolderImport.h"
#include "community/discover/UIDiscoverScreen.h"
#include "ui/UITextInput.h"

#include <optional>

namespace Tavelo {

// The administrators' curation screen: every artwork, published or not, in
// the feed's grid. A card's mark publishes or unpublishes its artwork, a tap
// selects it, the selected ones are deleted together; a page of a chosen
// size can be jumped to; and a folder's pictures are imported as artworks.
class UIDiscoverScreenAdminOnly : public UIDiscoverScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UITextInput* inputCurrentPage MEMBER inputCurrentPage CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputPageSize MEMBER inputPageSize CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonChangeCurrentPage MEMBER buttonChangeCurrentPage CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonUpload MEMBER buttonUpload CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonMultiDelete MEMBER buttonMultiDelete CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonStopImport MEMBER buttonStopImport CONSTANT)
    Q_PROPERTY(Tavelo::FolderImport* folderImport MEMBER folderImport CONSTANT)
    Q_PROPERTY(
        QString importFolder READ importFolder WRITE setImportFolder NOTIFY importFolderChanged)
    Q_PROPERTY(bool allowed READ allowed NOTIFY allowedChanged)
public:
    static inline const QString KEY_IMPORT_FOLDER = QStringLiteral("curationImportFolder");

    // `importFile` imports one picture; by default the app's own import of a
    // local file.
    explicit UIDiscoverScreenAdminOnly(FolderImport::ImportFile importFile = {},
                                       QObject* parent = nullptr);

    void Start() override;
    void SetDisplayArtworkList(int currnetPage, int pageSize) override;
    void OnImageClicked(const Artwork& artwork, int index) override;
    void OnFavOnClicked(const Artwork& artwork) override;
    void OnFavOffClicked(const Artwork& artwork) override;
    CardDiscover* makeCard() override;
    QString title() const override { return QStringLiteral("Curation"); }

    void OnButtonChangeCurrentPage();
    void OnButtonUpload();
    void OnButtonMultiDelete();
    // Imports the files one by one, a while apart (stops with the screen).
    void UploadLocalFiles(const QStringList& files);

    // The folder the import reads, remembered between runs; the pictures
    // folder until one is chosen.
    QString importFolder() const;
    void setImportFolder(const QString& folder);
    // Takes the folder a folder chooser answered with.
    Q_INVOKABLE void chooseImportFolder(const QUrl& folder);
    // Only administrators get the tools; anyone else sees why not.
    bool allowed() const { return m_allowed; }

    UITextInput* inputCurrentPage;
    UITextInput* inputPageSize;
    UIButton* buttonChangeCurrentPage;
    UIButton* buttonUpload;
    UIButton* buttonMultiDelete;
    UIButton* buttonStopImport;
    FolderImport* folderImport;

signals:
    void importFolderChanged();
    void allowedChanged();

protected:
    bool showsOnlyPublished() const override { return false; }
    void updateEmptyState(bool likesFailed) override;

private:
    Routine JumpToPage(int page, int size);
    Routine PublishRoutine(Artwork artwork, bool publish);
    Routine MultiDeleteRoutine(std::vector<Artwork> artworks);
    void updateSelectionCount();

    // The page the next fetch of that number jumps to: the documents before
    // it are skipped first, as the store pages on a cursor only.
    std::optional<int> m_jumpPage;
    bool m_allowed = false;
};

} // namespace Tavelo
