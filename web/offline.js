// Installs the site's service worker (sw.js), which keeps the whole site for
// use without a network after the first visit.
'use strict';

if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`no offline use: ${error.message}`));
  });
}
