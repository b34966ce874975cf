-- Objects whose function closes over them and functions that hold themselves, made and dropped
-- by the hundred thousand, as a level makes and drops its effects: the collector frees them.
local n = 0
for i = 0, 199999 do
  local m = { life = 3 }
  m.hit = function() m.life = m.life - 1 end
  m.hit()
  local f
  f = function() return f end
  if f() == f then n = n + m.life end
end
print(n)
