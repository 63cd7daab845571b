#include "Views/VideoStyle/LookGridModel.h"

#include "Rendering/LookPreviews.h"
#include "Rendering/TemplateLibrary.h"

LookGridModel::LookGridModel(TemplateLibrary *library, LookPreviews *previews, BrandLook brand, QObject *parent)
    : QAbstractListModel(parent), m_library(library), m_previews(previews), m_brand(std::move(brand))
{
    if (m_previews) {
        connect(m_previews, &LookPreviews::versionChanged, this, &LookGridModel::refreshStills);
        connect(m_previews, &LookPreviews::renderFailed, this, &LookGridModel::refreshStills);
    }
    if (m_library) {
        connect(m_library, &TemplateLibrary::templatesChanged, this, &LookGridModel::reset);
        connect(m_library, &TemplateLibrary::poolChanged, this, [this] {
            if (rowCount() > 0)
                Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ActiveRole});
        });
    }
}

int LookGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_library ? 0 : static_cast<int>(m_library->templates().size());
}

QVariant LookGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VideoTemplate &look = m_library->templates().at(index.row());
    switch (role) {
    case IdRole:
        return look.id;
    case Qt::DisplayRole:
    case NameRole:
        return look.name;
    case DescriptionRole:
        return look.description;
    case BuiltinRole:
        return look.builtin;
    case ActiveRole:
        return m_library->effectivePool().contains(look.id);
    case LookRole:
        return QVariant::fromValue(look);
    case StillRole:
        return m_stills.value(look.id).address;
    case PendingRole:
        return m_stills.value(look.id).pending;
    case PencilTooltipRole:
        return look.builtin ? QStringLiteral("Customise a copy of this look") : QStringLiteral("Edit this look");
    default:
        return {};
    }
}

QHash<int, QByteArray> LookGridModel::roleNames() const
{
    return {{IdRole, "lookId"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {BuiltinRole, "builtin"},
            {ActiveRole, "active"},
            {LookRole, "look"},
            {StillRole, "still"},
            {PendingRole, "pending"},
            {PencilTooltipRole, "pencilTooltip"}};
}

LookGridModel::Still LookGridModel::stillOf(int row)
{
    if (!m_previews)
        return {};
    const VideoTemplate &look = m_library->templates().at(row);
    const QString photo = LookPreviews::photo(row);
    if (const std::optional<QString> key = m_previews->still(look, photo))
        return {QStringLiteral("image://lookstill/%1?v=%2").arg(*key).arg(m_previews->loadNumber(*key)), false};
    const std::optional<QString> key = m_previews->keyOf(look, photo);
    return {{}, key && m_previews->isQueued(*key)};
}

void LookGridModel::request(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // A poster that comes on screen again tries a failed still once more.
    if (m_previews)
        m_previews->clearFailed();
    m_requested.insert(m_library->templates().at(row).id);
    update(row);
}

void LookGridModel::update(int row)
{
    const QString id = m_library->templates().at(row).id;
    const Still still = stillOf(row);
    if (m_stills.contains(id) && still == m_stills.value(id))
        return;
    m_stills.insert(id, still);
    Q_EMIT dataChanged(index(row), index(row), {StillRole, PendingRole});
}

void LookGridModel::refreshStills()
{
    for (int row = 0; row < rowCount(); ++row) {
        if (m_requested.contains(m_library->templates().at(row).id))
            update(row);
    }
}

void LookGridModel::reset()
{
    // A saved or deleted look moves the others, and with them their photos.
    beginResetModel();
    m_stills.clear();
    m_requested.clear();
    endResetModel();
}
