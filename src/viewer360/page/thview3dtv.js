// Tavora 360 viewer: shows an over/under stereo equirectangular picture or movie
// on the inside of a sphere and combines the two eyes for the chosen stereo type.
// Plain ES5 on three.js r75 so any hosted engine can run it.
(function(global) {
'use strict';

var TYPE_LABELS =
    ['2D ', 'SBS ', 'Dubois ', 'Color ', 'Gray ', 'H_Int ', '3DLCD ', 'HSBS ', 'HO/U '];
var TYPE_2D = 0, TYPE_SBS = 1;
var SPHERE_RADIUS = 500;
var FOV_START = 75, FOV_MIN = 30, FOV_MAX = 100;
var LAT_LIMIT = 85;
var LON_START = 180;  // the picture's centre column
var DRAG_DEG_PER_PX = 0.15;
var KEY_STEP_DEG = 5;
var WHEEL_FOV_PER_UNIT = 0.05;
var HAVE_CURRENT_DATA = 2;
var LABEL_EVENTS = ['play', 'pause', 'ended', 'volumechange'];
var DEG = Math.PI / 180;

var MSG_REFUSED = 'This browser will not let the page read the file directly. ' +
    'Choose it with the file button below.';
var MSG_LOAD_FAILED =
    'The file could not be loaded. Choose another one with the file button below.';
var MSG_NO_FILE = 'No file was given. Choose one with the file button below.';
var MSG_NO_WEBGL = 'This browser cannot draw 3D graphics (WebGL is not available).';

// Each path segment is encoded on its own, so '#', '?', '%' and ':' stay part of a name.
function pathToFileUrl(path) {
  var parts = String(path).split('/');
  for (var i = 0; i < parts.length; i++) parts[i] = encodeURIComponent(parts[i]);
  var encoded = parts.join('/');
  return encoded.charAt(0) === '/' ? 'file://' + encoded : encoded;
}

// WebGL silently uploads nothing from a tainted source, so ask a 2D canvas first.
function canReadPixels(source) {
  try {
    var canvas = document.createElement('canvas');
    canvas.width = canvas.height = 1;
    var context = canvas.getContext('2d');
    context.drawImage(source, 0, 0, 1, 1);
    context.getImageData(0, 0, 1, 1);
    return true;
  } catch (e) {
    return false;
  }
}

// clang-format off
var SPHERE_VERTEX = 'varying vec2 vUv;\n' +
  'void main() { vUv = uv; gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }\n';

// halfBase picks the eye's half of the frame (0.5 upper = left, 0.0 lower = right);
// the clamp keeps linear filtering from bleeding in the other eye's edge row.
var SPHERE_FRAGMENT = 'uniform sampler2D map;\nuniform float halfBase, texelY;\nvarying vec2 vUv;\n' +
  'void main() {\n' +
  '  float y = clamp(halfBase + vUv.y * 0.5, halfBase + texelY, halfBase + 0.5 - texelY);\n' +
  '  gl_FragColor = vec4(texture2D(map, vec2(vUv.x, y)).rgb, 1.0);\n' +
  '}\n';

var QUAD_VERTEX = 'varying vec2 vUv;\n' +
  'void main() { vUv = uv; gl_Position = vec4(position.xy, 0.0, 1.0); }\n';

// One branch per stereo type; window rows and columns are counted from the top left.
// Dubois: the published least-squares red/cyan matrices, one row per output channel.
var COMBINE_FRAGMENT =
  'uniform sampler2D tLeft, tRight;\nuniform int mode;\nuniform vec2 resolution;\nvarying vec2 vUv;\n' +
  'const vec3 LUMA = vec3(0.299, 0.587, 0.114);\n' +
  'vec3 leftAt(vec2 p) { return texture2D(tLeft, p).rgb; }\n' +
  'vec3 rightAt(vec2 p) { return texture2D(tRight, p).rgb; }\n' +
  'bool isOdd(float v) { return mod(floor(v), 2.0) >= 1.0; }\n' +
  'void main() {\n' +
  '  vec2 p = vUv;\n' +
  '  vec3 c, l = leftAt(p), r = rightAt(p);\n' +
  '  if (mode == 1 || mode == 7)\n' +
  '    c = p.x < 0.5 ? leftAt(vec2(p.x * 2.0, p.y)) : rightAt(vec2(p.x * 2.0 - 1.0, p.y));\n' +
  '  else if (mode == 8)\n' +
  '    c = p.y >= 0.5 ? leftAt(vec2(p.x, p.y * 2.0 - 1.0)) : rightAt(vec2(p.x, p.y * 2.0));\n' +
  '  else if (mode == 2)\n' +
  '    c = vec3(dot(l, vec3(0.456100, 0.500484, 0.176381)) +\n' +
  '             dot(r, vec3(-0.0434706, -0.0879388, -0.00155529)),\n' +
  '             dot(l, vec3(-0.0400822, -0.0378246, -0.0157589)) +\n' +
  '             dot(r, vec3(0.378476, 0.73364, -0.0184503)),\n' +
  '             dot(l, vec3(-0.0152161, -0.0205971, -0.00546856)) +\n' +
  '             dot(r, vec3(-0.0721527, -0.112961, 1.2264)));\n' +
  '  else if (mode == 3) c = vec3(l.r, r.gb);\n' +
  '  else if (mode == 4) c = vec3(dot(l, LUMA), vec2(dot(r, LUMA)));\n' +
  '  else if (mode == 5) c = isOdd(resolution.y - gl_FragCoord.y) ? r : l;\n' +
  '  else if (mode == 6) c = isOdd(gl_FragCoord.x) ? r : l;\n' +
  '  else c = l;\n' +
  '  gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);\n' +
  '}\n';
// clang-format on

function ThView(options) {
  var file = options.file || [];
  this.container = document.getElementById(options.id);
  this.kind = file[0] === 'm' ? 'm' : 'p';
  var type = parseInt(file[1], 10);
  this.type = type >= 0 && type < TYPE_LABELS.length ? type : TYPE_2D;
  this.swap = parseInt(file[2], 10) ? 1 : 0;
  this.lon = LON_START;
  this.lat = 0;
  this.fov = FOV_START;
  this.useDevice = false;
  this.orientation = null;
  this.deviceYaw = null;  // turn that lines the compass up with the dragged view
  this.choices = [];      // files picked in the page: {kind, url}
  this.choiceIndex = 0;
  this.serial = 0;  // drops callbacks of media that was replaced meanwhile
  this.texture = null;
  this.video = null;
  this.loaded = false;
  this.frames = 0;
  this.error = '';

  this.messageBox = this.container.appendChild(document.createElement('div'));
  this.messageBox.id = 'message';
  this.bindButtons();
  if (!this.makeRenderer()) return;
  this.bindPointer();
  this.bindKeysAndDevice();
  this.resize();
  var self = this;
  window.addEventListener('resize', function() { self.resize(); });
  this.updateLabels();
  if (file[3]) {
    this.show(this.kind, pathToFileUrl(file[3]));
  } else {
    this.fail(MSG_NO_FILE);
  }
  var loop = function() {
    requestAnimationFrame(loop);
    self.draw();
  };
  requestAnimationFrame(loop);
}

ThView.prototype.fail = function(text) {
  this.error = text;
  this.messageBox.textContent = text;
  this.messageBox.style.display = 'block';  // styled by the page
};

ThView.prototype.makeRenderer = function() {
  try {
    this.renderer = new THREE.WebGLRenderer({preserveDrawingBuffer: true});
  } catch (e) {
    this.fail(MSG_NO_WEBGL);
    return false;
  }
  this.renderer.setPixelRatio(window.devicePixelRatio || 1);
  this.renderer.setClearColor(0x000000, 1);
  this.container.insertBefore(this.renderer.domElement, this.container.firstChild);
  this.renderer.domElement.style.display = 'block';

  var geometry = new THREE.SphereGeometry(SPHERE_RADIUS, 60, 40);
  geometry.scale(-1, 1, 1);  // seen from inside
  this.camera = new THREE.PerspectiveCamera(FOV_START, 1, 1, SPHERE_RADIUS * 2);
  this.eyeMaterials = [this.makeEyeMaterial(0.5), this.makeEyeMaterial(0.0)];
  this.eyeScenes = [];
  this.targets = [];
  for (var eye = 0; eye < 2; eye++) {
    this.eyeScenes.push(new THREE.Scene());
    this.eyeScenes[eye].add(new THREE.Mesh(geometry, this.eyeMaterials[eye]));
    // Linear filtering by default; one sphere needs no depth test.
    var options = {format: THREE.RGBFormat, depthBuffer: false, stencilBuffer: false};
    this.targets.push(new THREE.WebGLRenderTarget(1, 1, options));
  }
  this.combine = new THREE.ShaderMaterial({
    uniforms: {
      tLeft: {type: 't', value: null},
      tRight: {type: 't', value: null},
      mode: {type: 'i', value: 0},
      resolution: {type: 'v2', value: new THREE.Vector2(1, 1)}
    },
    vertexShader: QUAD_VERTEX,
    fragmentShader: COMBINE_FRAGMENT,
    depthTest: false,
    depthWrite: false
  });
  this.quadScene = new THREE.Scene();
  this.quadScene.add(new THREE.Mesh(new THREE.PlaneBufferGeometry(2, 2), this.combine));
  this.quadCamera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);
  return true;
};

ThView.prototype.makeEyeMaterial = function(halfBase) {
  return new THREE.ShaderMaterial({
    uniforms: {
      map: {type: 't', value: null},
      halfBase: {type: 'f', value: halfBase},
      texelY: {type: 'f', value: 0}
    },
    vertexShader: SPHERE_VERTEX,
    fragmentShader: SPHERE_FRAGMENT,
    side: THREE.DoubleSide
  });
};

ThView.prototype.resize = function() {
  var width = this.container.clientWidth || window.innerWidth;
  var height = this.container.clientHeight || window.innerHeight;
  this.renderer.setSize(width, height);
  var pixels = this.renderer.domElement;
  for (var eye = 0; eye < 2; eye++) this.targets[eye].setSize(pixels.width, pixels.height);
  this.combine.uniforms.resolution.value.set(pixels.width, pixels.height);
};

// Loads a picture or movie from a URL; only one is live at a time.
ThView.prototype.show = function(kind, url) {
  this.unload();
  this.kind = kind;
  this.updateLabels();
  var serial = ++this.serial;
  var self = this;
  var failed = function() {
    if (serial === self.serial) self.fail(MSG_LOAD_FAILED);
  };
  if (kind !== 'm') {
    new THREE.TextureLoader().load(url, function(texture) {
      if (serial !== self.serial) return texture.dispose();
      if (!canReadPixels(texture.image)) return self.fail(MSG_REFUSED);
      self.useTexture(texture, texture.image.height);
    }, undefined, failed);
    return;
  }
  var video = document.createElement('video');
  video.loop = false;
  video.preload = 'auto';
  video.playsInline = true;
  video.setAttribute('webkit-playsinline', '');
  video.addEventListener('loadeddata', function() {
    if (serial !== self.serial) return;
    if (!canReadPixels(video)) return self.fail(MSG_REFUSED);
    self.useTexture(new THREE.Texture(video), video.videoHeight);
    self.play(true);
  });
  video.addEventListener('error', failed);
  var relabel = function() { self.updateLabels(); };
  for (var i = 0; i < LABEL_EVENTS.length; i++) video.addEventListener(LABEL_EVENTS[i], relabel);
  this.video = video;
  video.src = url;
  this.updateLabels();
};

ThView.prototype.useTexture = function(texture, height) {
  texture.minFilter = THREE.LinearFilter;
  texture.magFilter = THREE.LinearFilter;
  texture.generateMipmaps = false;
  texture.needsUpdate = true;
  this.texture = texture;
  this.uploadedTime = -1;
  for (var eye = 0; eye < 2; eye++) {
    this.eyeMaterials[eye].uniforms.map.value = texture;
    this.eyeMaterials[eye].uniforms.texelY.value = height > 0 ? 0.5 / height : 0;
  }
};

ThView.prototype.unload = function() {
  this.serial++;
  if (this.video) {
    this.video.pause();
    this.video.removeAttribute('src');
    this.video.load();  // lets the engine drop the decoder
    this.video = null;
  }
  if (this.texture) this.texture.dispose();
  this.texture = null;
  for (var eye = 0; eye < 2; eye++) this.eyeMaterials[eye].uniforms.map.value = null;
  this.loaded = false;
  this.frames = 0;
  this.error = '';
  this.messageBox.style.display = 'none';
};

// Starts with sound; where the engine refuses unprompted sound, plays muted instead.
ThView.prototype.play = function(automatic) {
  var video = this.video;
  video.muted = false;
  var started = video.play();
  if (started && started['catch']) {
    started['catch'](function(e) {
      if (!automatic || !e || e.name !== 'NotAllowedError') return;
      video.muted = true;
      video.play();
    });
  }
};

ThView.prototype.togglePlay = function() {
  var video = this.video;
  if (!video || !this.texture) return;
  if (video.paused || video.ended) {
    this.play(false);
  } else if (video.muted) {
    video.muted = false;  // playing silently after an autoplay refusal: the press asks for sound
  } else {
    video.pause();
  }
};

ThView.prototype.isPlaying = function() {
  return !!this.video && !this.video.paused && !this.video.ended;
};

ThView.prototype.draw = function() {
  var renderer = this.renderer;
  if (!this.texture || this.error) {
    renderer.clear();
    return;
  }
  var video = this.video;
  if (video) {
    if (video.readyState < HAVE_CURRENT_DATA) return;  // keep the last frame while seeking
    if (video.currentTime !== this.uploadedTime) {
      this.texture.needsUpdate = true;
      this.uploadedTime = video.currentTime;
    }
  }
  var pixels = renderer.domElement;
  var aspect = pixels.width / Math.max(1, pixels.height);
  // SBS gives each eye its half's own shape; HSBS and HO/U squeeze a full-window view.
  this.camera.aspect = this.type === TYPE_SBS ? aspect / 2 : aspect;
  this.camera.fov = this.fov;
  this.camera.updateProjectionMatrix();
  this.aimCamera();
  var first = this.swap ? 1 : 0;
  var eyes = this.type === TYPE_2D ? 1 : 2;
  for (var i = 0; i < eyes; i++) {
    var eye = (first + i) % 2;
    renderer.render(this.eyeScenes[eye], this.camera, this.targets[i], true);
  }
  var uniforms = this.combine.uniforms;
  uniforms.tLeft.value = this.targets[0];
  uniforms.tRight.value = this.targets[1];
  uniforms.mode.value = this.type;
  renderer.render(this.quadScene, this.quadCamera);
  this.frames++;
  this.loaded = true;
};

var EULER = new THREE.Euler();
var SCREEN_TO_CAMERA = new THREE.Quaternion(-Math.sqrt(0.5), 0, 0, Math.sqrt(0.5));
var Y_AXIS = new THREE.Vector3(0, 1, 0);
var Z_AXIS = new THREE.Vector3(0, 0, 1);
var SCREEN_TURN = new THREE.Quaternion();

ThView.prototype.aimCamera = function() {
  var o = this.orientation, camera = this.camera;
  var phi = (90 - this.lat) * DEG, theta = this.lon * DEG;
  var ahead = new THREE.Vector3(
      Math.sin(phi) * Math.cos(theta), Math.cos(phi), Math.sin(phi) * Math.sin(theta));
  if (!this.useDevice || !o) {
    camera.lookAt(ahead);
    return;
  }
  // Device frame (Z up) to the camera looking along -Z, then undo the screen's rotation.
  EULER.set(o.beta * DEG, o.alpha * DEG, -o.gamma * DEG, 'YXZ');
  camera.quaternion.setFromEuler(EULER);
  camera.quaternion.multiply(SCREEN_TO_CAMERA);
  camera.quaternion.multiply(SCREEN_TURN.setFromAxisAngle(Z_AXIS, -o.screen * DEG));
  // The compass heading is arbitrary: keep looking where the user looked when switching.
  if (this.deviceYaw === null) {
    var facing = new THREE.Vector3(0, 0, -1).applyQuaternion(camera.quaternion);
    this.deviceYaw = Math.atan2(ahead.x, ahead.z) - Math.atan2(facing.x, facing.z);
  }
  camera.quaternion.copy(
      SCREEN_TURN.setFromAxisAngle(Y_AXIS, this.deviceYaw).multiply(camera.quaternion));
};

ThView.prototype.turn = function(dLon, dLat) {
  this.lon = (this.lon + dLon) % 360;
  this.lat = Math.max(-LAT_LIMIT, Math.min(LAT_LIMIT, this.lat + dLat));
};

ThView.prototype.bindPointer = function() {
  var self = this, area = this.renderer.domElement, drag = null;
  area.style.touchAction = 'none';
  area.addEventListener('pointerdown', function(e) {
    if (drag) return;  // one finger steers; others are ignored
    drag = {id: e.pointerId, x: e.clientX, y: e.clientY};
    if (area.setPointerCapture) area.setPointerCapture(e.pointerId);
  });
  area.addEventListener('pointermove', function(e) {
    if (!drag || e.pointerId !== drag.id) return;
    var scale = DRAG_DEG_PER_PX * self.fov / FOV_START;  // finer when zoomed in
    self.turn(-(e.clientX - drag.x) * scale, (e.clientY - drag.y) * scale);
    drag.x = e.clientX;
    drag.y = e.clientY;
  });
  var end = function(e) {
    if (drag && e.pointerId === drag.id) drag = null;
  };
  area.addEventListener('pointerup', end);
  area.addEventListener('pointercancel', end);
  area.addEventListener('wheel', function(e) {
    e.preventDefault();
    self.fov = Math.max(FOV_MIN, Math.min(FOV_MAX, self.fov + e.deltaY * WHEEL_FOV_PER_UNIT));
  }, {passive: false});
};

ThView.prototype.bindKeysAndDevice = function() {
  var self = this;
  var arrows = {37: [-1, 0], 38: [0, 1], 39: [1, 0], 40: [0, -1]};
  // Only the arrows: the hosting window needs Backspace, Space, Escape and Q.
  window.addEventListener('keydown', function(e) {
    var step = arrows[e.keyCode];
    if (!step || self.useDevice) return;
    e.preventDefault();
    self.turn(step[0] * KEY_STEP_DEG, step[1] * KEY_STEP_DEG);
  });
  window.addEventListener('deviceorientation', function(e) {
    if (e.alpha === null || e.alpha === undefined) return;
    var angle = screen.orientation ? screen.orientation.angle : window.orientation || 0;
    self.orientation = {alpha: e.alpha, beta: e.beta, gamma: e.gamma, screen: angle};
  });
};

ThView.prototype.bindButtons = function() {
  var self = this;
  var on = function(id, action) {
    var element = document.getElementById(id);
    if (!element) return;
    element.addEventListener('click', function() {
      action();
      element.blur();  // a focused button would take the host's Space key
      self.updateLabels();
    });
  };
  on('button0', function() { self.type = (self.type + 1) % TYPE_LABELS.length; });
  on('button1', function() { self.step(-1); });
  on('button2', function() { self.step(1); });
  on('button3', function() { self.swap = self.swap ? 0 : 1; });
  on('button4', function() { self.togglePlay(); });
  on('button5', function() {
    self.useDevice = !self.useDevice;
    self.deviceYaw = null;
  });
  on('button6', function() { self.toggleFullScreen(); });
  var input = document.getElementById('files');
  if (input) input.addEventListener('change', function() { self.choose(input.files); });
};

ThView.prototype.choose = function(files) {
  if (!files || !files.length || !this.renderer) return;  // a cancelled choice keeps the list
  this.choices.forEach(function(choice) { URL.revokeObjectURL(choice.url); });
  this.choices = [];
  for (var i = 0; i < files.length; i++) {
    var isVideo = /^video\//.test(files[i].type || '');
    this.choices.push({kind: isVideo ? 'm' : 'p', url: URL.createObjectURL(files[i])});
  }
  this.choiceIndex = 0;
  this.show(this.choices[0].kind, this.choices[0].url);
};

ThView.prototype.step = function(delta) {
  var count = this.choices.length;
  if (!count) return;
  this.choiceIndex = (this.choiceIndex + delta + count) % count;
  var choice = this.choices[this.choiceIndex];
  this.show(choice.kind, choice.url);
};

ThView.prototype.toggleFullScreen = function() {
  var doc = document, root = doc.documentElement;
  if (doc.fullscreenElement || doc.webkitFullscreenElement) {
    var leave = doc.exitFullscreen || doc.webkitExitFullscreen;
    if (leave) leave.call(doc);
  } else {
    var enter = root.requestFullscreen || root.webkitRequestFullscreen;
    if (enter) enter.call(root);
  }
};

ThView.prototype.updateLabels = function() {
  var stereo = document.getElementById('button0');
  if (stereo) stereo.textContent = ' Stereo: ' + TYPE_LABELS[this.type];
  var play = document.getElementById('button4');
  if (play) play.textContent = this.isPlaying() && !this.video.muted ? ' Pause ' : ' Play ';
  var device = document.getElementById('button5');
  if (device) device.style.fontWeight = this.useDevice ? 'bold' : '';
};

// Snapshot for the program's tests and for grabbing the window.
ThView.prototype.status = function() {
  return {
    loaded: this.loaded,
    frames: this.frames,
    type: this.type,
    swap: this.swap,
    kind: this.kind,
    playing: this.isPlaying(),
    videoTime: this.video ? this.video.currentTime : 0,
    error: this.error
  };
};

ThView.pathToFileUrl = pathToFileUrl;
global.ThView = ThView;
})(window);
