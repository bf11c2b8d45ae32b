// Runs before the game starts: the store's folder is read back from the browser's IndexedDB,
// where the game copies it after every write, so a page opened again finds its saves.
Module.preRun = [].concat(Module.preRun || []);
Module.preRun.push(function () {
    FS.mkdir('/store');
    FS.mount(IDBFS, {}, '/store');
    addRunDependency('vanta-store');
    FS.syncfs(true, function (error) {
        if (error) console.warn('vanta: the saves could not be read from IndexedDB: ' + error);
        removeRunDependency('vanta-store');
    });
});
