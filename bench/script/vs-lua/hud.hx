// The texts of a HUD formatted each frame: padded counters, numbers with thousands separators,
// percentages and lines joined from parts.
function pad(s, width, c) {
  while (s.length < width) s = c + s;
  return s;
}
function thousands(n) {
  var digits = '' + n;
  var out = '';
  var count = 0;
  var i = digits.length - 1;
  while (i >= 0) {
    if (count > 0 && count % 3 == 0) out = ',' + out;
    out = digits.charAt(i) + out;
    count++;
    i--;
  }
  return out;
}
function percent(part, whole) {
  return Math.round(part * 100 / whole) + '%';
}
var hero = { name : 'Hero', hp : 120, maxHp : 250, gold : 0, score : 0, time : 0 };
var total = 0;
for (frame in 0...60000) {
  hero.gold += 37;
  hero.score += frame * 13;
  hero.hp = 20 + frame % 230;
  var seconds = Math.floor(frame / 60);
  var clock = pad('' + Math.floor(seconds / 60), 2, '0') + ':' + pad('' + seconds % 60, 2, '0');
  var parts = [hero.name, 'HP ' + hero.hp + '/' + hero.maxHp, percent(hero.hp, hero.maxHp),
               'Gold ' + thousands(hero.gold), 'Score ' + pad(thousands(hero.score), 12, ' '), clock];
  var line = parts.join(' | ');
  total += line.length;
}
total;
