// A level's monsters: objects whose update and hit functions close over the monster, updated
// frame after frame, the dead ones respawned.
var spawned = 0;
function spawn(i) {
  var m = { x : i * 3.0, y : (i * 7) % 100, vx : 1.5 + i % 5, vy : -0.5 - i % 3, hp : 10 + i % 4, hits : 0, alive : true };
  m.update = function(dt) {
    m.x += m.vx * dt;
    m.y += m.vy * dt;
    if (m.x > 640 || m.x < 0) m.vx = -m.vx;
    if (m.y > 360 || m.y < 0) m.vy = -m.vy;
  };
  m.hit = function(damage) {
    m.hp -= damage;
    m.hits++;
    if (m.hp <= 0) m.alive = false;
  };
  spawned++;
  return m;
}
var monsters = [];
for (i in 0...200) monsters.push(spawn(i));
var kills = 0;
for (frame in 0...6000) {
  for (i in 0...monsters.length) {
    var m = monsters[i];
    m.update(0.016);
    if ((frame + i) % 7 == 0) m.hit(3);
    if (!m.alive) {
      kills++;
      monsters[i] = spawn(i);
    }
  }
}
var sum = 0.0;
for (m in monsters) sum += m.x + m.y;
kills + ' ' + spawned + ' ' + Math.floor(sum);
