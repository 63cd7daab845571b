#pragma once

// A video style screen's model as the program makes one, over the bundle in
// the sources (the tests' executables have none beside them).

#include "Rendering/LookCases.h"
#include "Rendering/TemplateLibrary.h"
#include "Views/VideoStyle/VideoStyleScreenModel.h"

#include <gtest/gtest.h>

#include <memory>

inline std::unique_ptr<VideoStyleScreenModel> videoStyleScreen(LookPreviews *previews = nullptr)
{
    return std::make_unique<VideoStyleScreenModel>(VideoStyleScreenModel::Services{
        .bundle = sourceBundle(), .lookPreviews = previews, .imagePreviews = nullptr, .saveImagePosts = {}});
}

// The grid row of the look `id`.
inline int rowOf(VideoStyleScreenModel &model, const QString &id)
{
    const QList<VideoTemplate> &all = model.library().templates();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).id == id)
            return i;
    }
    ADD_FAILURE() << "no look " << id.toStdString();
    return -1;
}
