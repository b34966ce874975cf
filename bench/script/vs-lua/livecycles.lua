-- A level that keeps 50,000 monsters alive, each an object whose function closes over it, and
-- every frame makes and drops 2,000 effects of the same shape and replaces 20 of its monsters: the
-- collector frees the dropped cycles among the living, 600 frames long.
local live = {}
for i = 0, 49999 do
  local m = { life = 3, n = i }
  m.hit = function() m.life = m.life - 1; return m.n end
  live[i + 1] = m
end
local n = 0
for frame = 0, 599 do
  for k = 0, 1999 do
    local e = { t = k }
    e.tick = function() e.t = e.t + 1; return e.t end
    n = n + e.tick()
  end
  for r = 0, 19 do
    local j = ((frame * 20 + r) * 7919) % 50000
    local m = { life = 3, n = j }
    m.hit = function() m.life = m.life - 1; return m.n end
    live[j + 1] = m
    n = n + m.hit() + live[(j * 31) % 50000 + 1].life
  end
end
print(n)
