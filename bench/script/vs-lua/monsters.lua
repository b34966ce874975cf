-- A level's monsters: objects whose update and hit functions close over the monster, updated
-- frame after frame, the dead ones respawned.
local spawned = 0
local function spawn(i)
  local m = { x = i * 3.0, y = i * 7 % 100, vx = 1.5 + i % 5, vy = -0.5 - i % 3, hp = 10 + i % 4, hits = 0, alive = true }
  m.update = function(dt)
    m.x = m.x + m.vx * dt
    m.y = m.y + m.vy * dt
    if m.x > 640 or m.x < 0 then m.vx = -m.vx end
    if m.y > 360 or m.y < 0 then m.vy = -m.vy end
  end
  m.hit = function(damage)
    m.hp = m.hp - damage
    m.hits = m.hits + 1
    if m.hp <= 0 then m.alive = false end
  end
  spawned = spawned + 1
  return m
end
local monsters = {}
for i = 0, 199 do monsters[#monsters + 1] = spawn(i) end
local kills = 0
for frame = 0, 5999 do
  for i = 1, #monsters do
    local m = monsters[i]
    m.update(0.016)
    if (frame + i - 1) % 7 == 0 then m.hit(3) end
    if not m.alive then
      kills = kills + 1
      monsters[i] = spawn(i - 1)
    end
  end
end
local sum = 0.0
for _, m in ipairs(monsters) do sum = sum + m.x + m.y end
print(kills .. ' ' .. spawned .. ' ' .. math.floor(sum))
