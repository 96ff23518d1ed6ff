(function () {
  'use strict';
  var box = document.getElementById('filter-box');
  var input = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var rows = document.querySelectorAll('#bitmaps tbody tr');
  // A word names a row by its id, its type's number or extension, or its
  // state; a row shows when every word names it.
  function names(row, word) {
    return row.dataset.id === word || row.dataset.state === word ||
        row.dataset.type.split(' ').indexOf(word) >= 0;
  }
  function apply() {
    var words = input.value.toLowerCase().split(/\s+/).filter(Boolean);
    var count = 0;
    rows.forEach(function (row) {
      row.hidden = !words.every(function (word) { return names(row, word); });
      count += row.hidden ? 0 : 1;
    });
    shown.textContent = count + ' of ' + rows.length + ' shown';
  }
  input.addEventListener('input', apply);
  box.hidden = false;
  apply();
  // A row's picture waits as the text of its noscript until the row comes
  // near the view. Only a data URI of base64 and two numbers are taken
  // from that text, and set as properties: nothing of it is markup.
  var picture = new RegExp('^<img src="(data:image/png;base64,' +
      '[A-Za-z0-9+/]*={0,2})" width="([0-9]+)" height="([0-9]+)"');
  function show(cell) {
    var waiting = cell.querySelector('noscript');
    var found = waiting && picture.exec(waiting.textContent);
    if (!found) {
      return;
    }
    var image = document.createElement('img');
    image.width = Number(found[2]);
    image.height = Number(found[3]);
    image.alt = 'bitmap ' + cell.parentNode.dataset.id;
    image.src = found[1];
    waiting.replaceWith(image);
  }
  var cells = Array.prototype.filter.call(
      document.querySelectorAll('#bitmaps td.picture'),
      function (cell) { return cell.querySelector('noscript') !== null; });
  if (!('IntersectionObserver' in window)) {
    cells.forEach(show);
    return;
  }
  var near = new IntersectionObserver(function (entries) {
    entries.forEach(function (entry) {
      if (entry.isIntersecting) {
        near.unobserve(entry.target);
        show(entry.target);
      }
    });
  }, {rootMargin: '1500px 0px'});
  cells.forEach(function (cell) { near.observe(cell); });
})();
