#include "meters/icons.h"

#include "host/host_api.h"
#include "host/log.h"
#include "meters/meter_drawing.h"
#include "platform/platform.h"

#include <string>

void load_icons() {
    int loaded = 0;
    if (host_api.drawImage && !data_folder.empty()) {
        for (int i = 0; i < icon_count; ++i) {
            std::string file = std::string(icon_names[i]) + ".png";
            Path path = data_folder / "icons" / file;
            if (!platform_file_exists(path)) path = data_folder / "icons-default" / file;
            // A path we cannot even test counts as missing.
            if (!platform_file_exists(path)) continue;
            icon_textures[i] = host_api.createTexture(utf8_text(path).c_str());
            if (icon_textures[i] >= 0) ++loaded;
        }
    }
    log_message("%d of %d icons", loaded, icon_count);
}
