// The game and the settings across reloads, in the browser's localStorage:
// the tree (see serialise in tree.js), the current path, the PGN headers and
// the page's settings. A stored game that cannot be read is dropped.
import { serialise, deserialise, validPath } from "./tree.js";

const Key = "quendrel.page.v1";

export function saveState(storage, { tree, path, headers, settings }) {
  try {
    storage.setItem(Key, JSON.stringify({ tree: serialise(tree), path, headers, settings }));
    return true;
  } catch {
    return false; // full or forbidden: the page goes on without
  }
}

export function loadState(storage) {
  let data;
  try {
    data = JSON.parse(storage.getItem(Key) || "null");
  } catch {
    return null;
  }
  if (!data) return null;
  try {
    const tree = deserialise(data.tree);
    return {
      tree,
      path: validPath(tree, typeof data.path === "string" ? data.path : ""),
      headers: data.headers && typeof data.headers === "object" ? data.headers : {},
      settings: data.settings && typeof data.settings === "object" ? data.settings : {},
    };
  } catch {
    return null;
  }
}
