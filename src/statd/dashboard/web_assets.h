// The dashboard's page and what it loads (src/statd/dashboard/web/, the chart library among them),
// built into the program: the server needs no files beside it and no outside address.
#pragma once

#include <string_view>
#include <vector>

namespace korvex::statd {

struct WebAsset {
  std::string_view name;  // the file's name: served at /assets/NAME, index.html also at / and /dashboard
  std::string_view contentType;
  std::string_view body;
};

const std::vector<WebAsset>& webAssets();
const WebAsset* findWebAsset(std::string_view name);

}  // namespace korvex::statd
