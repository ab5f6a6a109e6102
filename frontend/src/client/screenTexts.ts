// The screens' English texts. A screen that shows them imports this module, so they load with its code
// and are in place before it draws; the room loads them right after its first frame.

import { addScreenTexts } from "./catalog";
import { enScreensCatalog } from "./catalogs/enScreens";

addScreenTexts(enScreensCatalog);
