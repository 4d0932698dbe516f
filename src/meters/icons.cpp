/*
 * Turns the icon names into host textures that the meters' markers look up by Icon; an entry left
 * negative makes the marker a needle instead.
 */
#include "meters/icons.h"

#include "host/data_layout.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <string>

namespace {
int32_t s_icon_textures[icon_count] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
} // namespace
const int32_t (&icon_textures)[icon_count] = s_icon_textures;

void load_icons() {
    // Clears the table first, so that a second load keeps no texture number from the one before.
    std::fill(std::begin(s_icon_textures), std::end(s_icon_textures), -1);
    int loaded = 0;
    if (host_api.drawImage && !data_folder.empty()) {
        for (int i = 0; i < icon_count; ++i) {
            std::string file = std::string(icon_names[i]) + ".png";
            Path path = data_folder / icons_folder_name / file;
            if (!platform_file_exists(path)) path = data_folder / shipped_icons_folder_name / file;
            // A path we cannot even test counts as missing.
            if (!platform_file_exists(path)) continue;
            // A negative answer is stored as it comes and counts as not loaded.
            s_icon_textures[i] = host_api.createTexture(utf8_text(path.native()).c_str());
            if (s_icon_textures[i] >= 0) ++loaded;
        }
    }
    log_message("%d of %d icons", loaded, icon_count);
}
