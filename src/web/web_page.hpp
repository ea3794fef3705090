// The page of --web, built into the program from page/ (no network, no CDN).
#pragma once

extern const char* const webPageHtml;    // GET /
extern const char* const webPageStyles;  // GET /panel.css
extern const char* const webPageScript;  // GET /panel.js
